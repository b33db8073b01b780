/*
 * Keeps a TCP port open on the home router from a thread of its own for as long as the PortMapper
 * lives. Run looks for a router, learns its outside address, chooses the address to publish and
 * hands over to KeepOpen, which maps the port, renews it until stopped and then removes it. Behind
 * a reserved IPv4 address it publishes a global IPv6 address if the machine has one, and tries to
 * open the router's IPv6 firewall as well. The callbacks run on that thread, and stopped_, guarded
 * by lock_, is how other threads end it.
 */
#include "portmap/port_mapper.h"

#include <optional>

#include "portmap/global_ipv6.h"
#include "portmap/natpmp_router.h"
#include "portmap/reserved_address.h"
#include "portmap/upnp_router.h"

namespace yoriba {
namespace {

using Clock = std::chrono::steady_clock;

// Adds no brackets, so it suits IPv4 only; the published address, which may be IPv6, must not go
// through it.
std::string Endpoint(const std::string& address, uint16_t port) {
  return address + ":" + std::to_string(port);
}

}  // namespace

PortMapper::PortMapper(uint16_t port, Callbacks callbacks, Timing timing)
    : port_(port), callbacks_(std::move(callbacks)), timing_(timing), thread_(&PortMapper::Run, this) {}

// The join waits for a router call in progress and for the removal of the mapping, so destruction
// can take a while.
PortMapper::~PortMapper() {
  Stop();
  thread_.join();
}

void PortMapper::Stop() {
  {
    MutexLock lock(lock_);
    // Set under the lock so that StoppedBefore cannot miss the signal between testing the flag and
    // starting to wait.
    stopped_ = true;
  }
  stopRequested_.SignalAll();
}

// The port told is the inside one; a different outside port shows only in the address of kMapped.
void PortMapper::Tell(PortmapOutcome::Result result, std::string address) {
  if (callbacks_.told) callbacks_.told({.result = result, .port = port_, .address = std::move(address)});
}

bool PortMapper::Stopped() {
  MutexLock lock(lock_);
  return stopped_;
}

bool PortMapper::StoppedBefore(Clock::time_point time) {
  MutexLock lock(lock_);
  // The loop absorbs wake-ups without a stop. Returning the flag afterwards, not the wait's
  // result, still catches a stop that arrives just as the time runs out.
  while (!stopped_) {
    if (!stopRequested_.WaitUntil(lock_, time)) break;
  }
  return stopped_;
}

void PortMapper::Run() {
  callbacks_.report("PortMap: asking the router to open port " + std::to_string(port_) +
                    " (UPnP, then NAT-PMP)");
  std::unique_ptr<Router> router = FindRouter();
  if (!router) {
    // FindRouter also returns null when stopped between its two searches, which must not be told
    // as a missing router.
    if (Stopped()) return;
    callbacks_.report("PortMap: no router answered; port " + std::to_string(port_) +
                      " is not opened (open it by hand in the router's settings)");
    Tell(PortmapOutcome::Result::kNoRouter, {});
    return;
  }
  const std::string lan = router->LanAddress();
  callbacks_.report("PortMap: LAN address " + Endpoint(lan, port_) +
                    " (for guests in the same house, whose router may not loop back)");

  std::string outside;
  try {
    outside = router->OutsideAddress();
  } catch (const RouterError& error) {
    callbacks_.report(std::string("PortMap: the router gave no outside address: ") + error.what());
    Tell(PortmapOutcome::Result::kNoOutsideAddress, {});
    return;
  }
  callbacks_.report("PortMap: outside address " + outside);
  std::string published = outside;
  // The IPv4 mapping is still attempted after this warning; only the address to publish may
  // change.
  if (IsReservedIpv4(outside)) {
    callbacks_.report("PortMap: WARNING: the router's outside address " + outside +
                      " is private or reserved (carrier-grade or double NAT): guests from the "
                      "internet will probably not get in over IPv4");
    Tell(PortmapOutcome::Result::kReservedAddress, outside);
    if (const std::optional<std::string> global = GlobalIpv6Address()) {
      callbacks_.report("PortMap: this machine has the global IPv6 address " + *global +
                        ": guests with IPv6 can get in there, so it goes into the token");
      published = *global;
    }
  }
  if (Stopped()) return;
  // Called before any port is mapped, so the address is no sign that the port is open yet.
  if (callbacks_.outsideAddressFound) callbacks_.outsideAddressFound(published);
  std::unique_ptr<UpnpPinhole> pinhole;
  // They differ only when the IPv6 address took over. IPv6 needs no port translation, just an
  // opening in the router's firewall for this address and port.
  if (published != outside) {
    const PortmapReport report = [this](std::string message) { callbacks_.report("PortMap: " + message); };
    pinhole = UpnpPinhole::Open(published, port_, timing_.lease, timing_.discovery, report);
    if (pinhole) {
      callbacks_.report("PortMap: UPnP: opened the IPv6 firewall for " + pinhole->Endpoint() + " TCP, lease " +
                        std::to_string(timing_.lease.count()) + " s");
    } else {
      callbacks_.report("PortMap: the IPv6 firewall is not opened: unless the router lets guests in over "
                        "IPv6 by itself, allow TCP port " + std::to_string(port_) + " to " + published +
                        " in its settings");
    }
  }
  KeepOpen(*router, outside, std::move(pinhole));
}

std::unique_ptr<Router> PortMapper::FindRouter() {
  const PortmapReport report = [this](std::string message) { callbacks_.report("PortMap: " + message); };
  if (std::unique_ptr<Router> router = FindUpnpRouter(timing_.discovery, report)) return router;
  if (Stopped()) return nullptr;
  return FindNatPmpRouter(timing_.discovery, report);
}

void PortMapper::KeepOpen(Router& router, const std::string& outside, std::unique_ptr<UpnpPinhole> pinhole) {
  const std::string protocol = router.Protocol();
  const std::string inside = Endpoint(router.LanAddress(), port_);
  std::optional<GrantedMapping> granted;
  try {
    granted = router.Map(port_, timing_.lease);
  } catch (const RouterError& error) {
    callbacks_.report("PortMap: " + protocol + ": the router refused to map port " + std::to_string(port_) +
                      ": " + error.what());
    Tell(PortmapOutcome::Result::kRefused, {});
  }
  // Either way in is enough to go on: a refused IPv4 mapping still leaves the firewall opening to
  // renew.
  if (!granted && !pinhole) return;
  // Captures granted by reference, so after a renewal it words the new port and lease. Call it
  // only while granted holds a value.
  const auto mapped = [&] {
    return Endpoint(outside, granted->outsidePort) + " -> " + inside + " TCP, lease " +
           std::to_string(granted->lease.count()) + " s";
  };
  if (granted) {
    callbacks_.report("PortMap: " + protocol + ": mapped " + mapped());
    Tell(PortmapOutcome::Result::kMapped, Endpoint(outside, granted->outsidePort));
  }

  // Renewed at a third of the lease, so that one failed renewal still
  // leaves time for another before the mapping ends.
  const auto nextRenewal = [&] {
    // A lease of 3600 s is renewed after 1200 s, and a failure then leaves a second try at about
    // 2400 s. A lease of 2 s divides to 0, and the minimum of 1 s keeps the loop from spinning.
    // With both a mapping and a pinhole, the mapping's lease sets the pace for both.
    return Clock::now() + std::max((granted ? granted->lease : timing_.lease) / 3, std::chrono::seconds(1));
  };
  auto renewal = nextRenewal();
  while (!StoppedBefore(renewal)) {
    if (granted) {
      try {
        // If Map throws, the assignment does not happen: granted keeps the last mapping, so the
        // next round tries again and the removal below still knows its outside port.
        granted = router.Map(port_, timing_.lease);
        callbacks_.report("PortMap: " + protocol + ": renewed " + mapped());
      } catch (const RouterError& error) {
        callbacks_.report("PortMap: " + protocol + ": renewal failed: " + error.what());
      }
    }
    if (pinhole) {
      try {
        pinhole->Renew(timing_.lease);
        callbacks_.report("PortMap: UPnP: renewed the IPv6 firewall opening for " + pinhole->Endpoint() +
                          ", lease " + std::to_string(timing_.lease.count()) + " s");
      } catch (const RouterError& error) {
        callbacks_.report("PortMap: UPnP: renewal of the IPv6 firewall opening failed: " +
                          std::string(error.what()));
      }
    }
    renewal = nextRenewal();
  }
  // Reached only after a stop. Mapping and pinhole are removed in separate try blocks, so that a
  // failure of the first does not leave the second open until its lease ends.
  if (granted) {
    try {
      router.Unmap(port_, granted->outsidePort);
      callbacks_.report("PortMap: " + protocol + ": removed " + Endpoint(outside, granted->outsidePort));
    } catch (const RouterError& error) {
      callbacks_.report("PortMap: " + protocol + ": removal failed (the mapping ends with its lease): " +
                        error.what());
    }
  }
  if (pinhole) {
    try {
      pinhole->Close();
      callbacks_.report("PortMap: UPnP: closed the IPv6 firewall for " + pinhole->Endpoint());
    } catch (const RouterError& error) {
      callbacks_.report("PortMap: UPnP: closing the IPv6 firewall failed (the opening ends with its lease): " +
                        std::string(error.what()));
    }
  }
}

}  // namespace yoriba
