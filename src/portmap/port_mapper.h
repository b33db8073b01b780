#pragma once

// Opens one TCP port of this machine to the internet on the home router and
// keeps it open while hosting: finds the router (UPnP IGD first, then
// NAT-PMP), asks for its outside address, maps outside port = port to this
// machine with a lease, renews the mapping well before the lease runs out
// and removes it on Stop. All of it runs on a thread of its own, since a
// router may take seconds or never answer: the constructor and Stop return
// at once, and what happened arrives as debug messages, in order.
//
// A mapping left behind by a crash expires with its lease.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "portmap/router.h"

namespace yoriba {

class PortMapper {
 public:
  struct Callbacks {
    // Each debug message (ASCII), in order, on the mapper's thread.
    PortmapReport report;
    // The router's outside IPv4 address, dotted, on the mapper's thread;
    // called at most once, before the mapping is asked for.
    std::function<void(std::string address)> outsideAddressFound;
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
  void Stop();

 private:
  void Run();
  std::unique_ptr<Router> FindRouter();
  void KeepMapped(Router& router, const std::string& outside);
  // Waits until Stop or the time; true when stopped.
  bool StoppedBefore(std::chrono::steady_clock::time_point time);
  bool Stopped();

  const uint16_t port_;
  const Callbacks callbacks_;
  const Timing timing_;
  std::mutex lock_;  // guards stopped_
  std::condition_variable stopRequested_;
  bool stopped_ = false;
  std::thread thread_;  // last: starts once everything above is set
};

}  // namespace yoriba
