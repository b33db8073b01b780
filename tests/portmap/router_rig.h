#pragma once

// The fake home network of router_rig.sh for tests: a LAN namespace (this
// machine, 192.168.77.2), a router namespace (NAT, miniupnpd) and a WAN
// namespace (a guest, 203.0.113.9), made when a RouterRig is built and
// removed when it goes. Also: running a thread inside one of them, and the
// built yoriba-host as a child process whose output lines are kept.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace yoriba::test {

inline constexpr const char* kLanAddress = "192.168.77.2";
inline constexpr const char* kOutsideAddress = "203.0.113.1";
// The LAN's global IPv6 address in a rig of the kind kUpnpIpv6.
inline constexpr const char* kLanIpv6Address = "2001:db8:77::2";

class RouterRig {
 public:
  enum class Kind {
    kUpnp,      // UPnP IGD and NAT-PMP
    kUpnpIpv6,  // the same, and IPv6 behind the router's firewall, with pinholes
    kNatPmp,    // NAT-PMP only
    kRefusing,  // UPnP IGD and NAT-PMP, every mapping denied
    kSilent,    // no router daemon at all
  };

  explicit RouterRig(Kind kind);
  ~RouterRig();  // ends everything that runs inside the namespaces
  RouterRig(const RouterRig&) = delete;
  RouterRig& operator=(const RouterRig&) = delete;

  // Empty when the rig stands; otherwise why it could not be made.
  const std::string& Failure() const { return failure_; }

  std::string Lan() const;
  std::string Router() const;
  std::string Wan() const;

  // The router's port forwardings as nftables lists them.
  std::string Forwardings() const;
  // The openings of the router's firewall (IPv6 pinholes) as nftables
  // lists them.
  std::string Openings() const;

 private:
  const std::string id_;
  std::string failure_;
};

// While it lives, the calling thread works in the named network namespace:
// the sockets and the child processes it makes belong there.
class InNamespace {
 public:
  explicit InNamespace(const std::string& name);
  ~InNamespace();
  InNamespace(const InNamespace&) = delete;
  InNamespace& operator=(const InNamespace&) = delete;

 private:
  int own_ = -1;
};

// A port nothing listens on in the calling thread's namespace.
uint16_t FreePort();

// True when a connection to address:port from namespace is refused or
// not answered within wait.
bool ClosedFrom(const std::string& ns, const char* address, uint16_t port,
                std::chrono::milliseconds wait = std::chrono::milliseconds(2000));

// The built yoriba-host, started in the calling thread's namespace.
class HostProgram {
 public:
  explicit HostProgram(const std::vector<std::string>& arguments);
  ~HostProgram();  // kills it if it still runs
  HostProgram(const HostProgram&) = delete;
  HostProgram& operator=(const HostProgram&) = delete;

  // Reads output until a line holds text; that line, or nothing after wait.
  std::optional<std::string> WaitForLine(const std::string& text,
                                         std::chrono::milliseconds wait = std::chrono::milliseconds(10000));
  // Every output line read so far (UTF-8, date-time first).
  const std::vector<std::string>& Lines() const { return lines_; }

  void Terminate();
  // The exit status, or nothing when it has not ended within wait.
  std::optional<int> WaitForExit(std::chrono::milliseconds wait = std::chrono::milliseconds(15000));

 private:
  // Reads what has arrived by deadline into lines_; false when nothing did.
  bool ReadMore(std::chrono::steady_clock::time_point deadline);

  pid_t pid_ = -1;
  int output_ = -1;
  std::string pending_;
  std::vector<std::string> lines_;
};

// True when each of texts is held by a line after the line holding the one
// before it; the first missing one is named in missing.
bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& texts,
             std::string* missing);

}  // namespace yoriba::test
