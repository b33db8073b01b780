#pragma once

// Opens one TCP port of this machine to the internet on the home router and
// keeps it open while hosting: finds the router (UPnP IGD first, then
// NAT-PMP), asks for its outside address, maps outside port = port to this
// machine with a lease, renews the mapping well before the lease runs out
// and removes it on Stop. When the outside address is a reserved one
// (carrier-grade NAT) and this machine has a global IPv6 address, that
// address is the one to publish, and a UPnP router is also asked to open
// its IPv6 firewall for the port (a pinhole), kept and removed alike. All of it runs on a thread of its own, since a
// router may take seconds or never answer: the constructor and Stop return
// at once, and what happened arrives as debug messages, in order.
//
// A mapping left behind by a crash expires with its lease.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "portmap/portmap_outcome.h"
#include "portmap/router.h"
#include "portmap/upnp_pinhole.h"
#include "sync/thread_annotations.h"

namespace yoriba {

class PortMapper {
 public:
  struct Callbacks {
    // Each debug message (ASCII), in order, on the mapper's thread.
    PortmapReport report;
    // The address guests on the internet reach: the router's outside IPv4
    // address, dotted, or this machine's global IPv6 address behind a
    // reserved one. On the mapper's thread, at most once, before the
    // mapping is asked for.
    std::function<void(std::string address)> outsideAddressFound;
    // Each outcome, on the mapper's thread: a reserved outside address,
    // then whether the port was mapped; or no router or no outside address.
    std::function<void(PortmapOutcome outcome)> told;
  };
  struct Timing {
    std::chrono::seconds lease{3600};
    // How long each protocol waits for the router to answer.
    std::chrono::milliseconds discovery{2000};
  };

  PortMapper(uint16_t port, Callbacks callbacks, Timing timing);
  PortMapper(uint16_t port, Callbacks callbacks) : PortMapper(port, std::move(callbacks), Timing{}) {}
  // Stops, then waits until the mapping is removed (a few seconds at most).
  ~PortMapper();
  PortMapper(const PortMapper&) = delete;
  PortMapper& operator=(const PortMapper&) = delete;

  // Asks the thread to remove the mapping and end; returns at once.
  void Stop() EXCLUDES(lock_);

 private:
  void Run();
  std::unique_ptr<Router> FindRouter();
  // Maps the port and keeps the mapping and the pinhole, if any, until Stop.
  void KeepOpen(Router& router, const std::string& outside, std::unique_ptr<UpnpPinhole> pinhole);
  // Waits until Stop or the time; true when stopped.
  bool StoppedBefore(std::chrono::steady_clock::time_point time) EXCLUDES(lock_);
  bool Stopped() EXCLUDES(lock_);
  void Tell(PortmapOutcome::Result result, std::string address);

  const uint16_t port_;
  const Callbacks callbacks_;
  const Timing timing_;
  Mutex lock_;  // a leaf: taken alone
  CondVar stopRequested_;
  bool stopped_ GUARDED_BY(lock_) = false;
  std::thread thread_;  // last: starts once everything above is set
};

}  // namespace yoriba
