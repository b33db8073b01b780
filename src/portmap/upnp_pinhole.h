#pragma once

// A hole in the home router's IPv6 firewall for one TCP port of this
// machine, asked for by UPnP IGD v2 (WANIPv6FirewallControl). IPv6 needs no
// address translation, but a router usually lets nothing in until asked.
// The router takes the request only from the address the hole is for, so
// it is found and spoken to over IPv6. Every call blocks for at most a few
// seconds and runs on the port mapper's thread.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "portmap/router.h"

namespace yoriba {

class UpnpPinhole {
 public:
  // Finds the router over IPv6, waiting up to wait for it, and opens the
  // hole for address:port (TCP, from anywhere) for lease. Nothing, with
  // the reason reported, when no router answers over IPv6, when it has no
  // IPv6 firewall control or when it refuses.
  static std::unique_ptr<UpnpPinhole> Open(const std::string& address, uint16_t port, std::chrono::seconds lease,
                                           std::chrono::milliseconds wait, const PortmapReport& report);
  ~UpnpPinhole();  // leaves the hole to its lease: Close removes it
  UpnpPinhole(const UpnpPinhole&) = delete;
  UpnpPinhole& operator=(const UpnpPinhole&) = delete;

  // "[address]:port".
  const std::string& Endpoint() const { return endpoint_; }

  // Throw RouterError.
  void Renew(std::chrono::seconds lease);
  void Close();

 private:
  struct Control;
  UpnpPinhole(std::unique_ptr<Control> control, std::string id, std::string endpoint);

  const std::unique_ptr<Control> control_;
  const std::string id_;  // the router's name for the hole
  const std::string endpoint_;
};

}  // namespace yoriba
