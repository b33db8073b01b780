#pragma once

// One home router that answered, spoken to in one protocol. Every call
// blocks for at most a few seconds and runs on the port mapper's thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace yoriba {

// What the router or the library said when a request failed, in words that
// carry the router's own error code where it gave one.
class RouterError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One debug message (ASCII) about what happened; must never wait.
using PortmapReport = std::function<void(std::string message)>;

// A mapping the router granted: it may shorten the lease, and a NAT-PMP
// router may pick another outside port.
struct GrantedMapping {
  uint16_t outsidePort;
  std::chrono::seconds lease;
};

class Router {
 public:
  virtual ~Router() = default;

  // "UPnP" or "NAT-PMP".
  virtual const char* Protocol() const = 0;
  // This machine's address on the router's side, dotted IPv4.
  virtual std::string LanAddress() const = 0;

  // The router's outside IPv4 address, dotted. Throws RouterError.
  virtual std::string OutsideAddress() = 0;
  // Maps TCP outside port = port to LanAddress():port for lease; adding the
  // same mapping again renews it. Throws RouterError.
  virtual GrantedMapping Map(uint16_t port, std::chrono::seconds lease) = 0;
  // Removes the mapping of outsidePort made by Map. Throws RouterError.
  virtual void Unmap(uint16_t port, uint16_t outsidePort) = 0;
};

}  // namespace yoriba
