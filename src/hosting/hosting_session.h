#pragma once

// One hosting of a room, the same in the window and in yoriba-host: the host
// key loaded (or made) for a TLS room, the room started, the port opened on
// the home router when asked, and the address that the room's token and its
// Address lines name — the one typed, or, when none was, the router's
// outside address once it is found. What is typed always wins: a router
// that answers late never replaces it. Knows no widget.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/ban_range.h"
#include "portmap/portmap_outcome.h"

#include "sync/thread_annotations.h"

namespace yoriba {

class PortMapper;
class RoomHost;

class HostingSession {
 public:
  struct Plan {
    int32_t port = 0;
    std::string address;  // Shift-JIS, trimmed; empty: the router's, once found
    std::optional<std::string> tlsKeyFile;  // TLS on, with the host key kept in this file
    bool refusePlain = false;  // with TLS: plain guests are refused
    bool openRouterPort = false;
    bool web = false;    // the room's port also takes guests from web browsers
    std::string webUrl;  // with web: the page's address published, a reverse proxy's; empty: the room's own
    std::vector<BanRange> trustedProxies;  // with web: reverse proxies that name their guests
  };
  // The router's outside address, now in the room's token; on the port
  // mapper's thread, only when no address was typed.
  using AddressFound = std::function<void(const std::string& address)>;
  // What came of asking the router, on the port mapper's thread.
  using PortmapTold = std::function<void(const PortmapOutcome& outcome)>;

  // Starts the room on host, then asks the router. Throws the host key's or
  // the listener's error; nothing is left running then.
  HostingSession(RoomHost& host, Plan plan, std::string tokenKey, AddressFound addressFound,
                 PortmapTold portmapTold = {});
  // Waits until the router's mapping is removed (a few seconds at most).
  ~HostingSession();
  HostingSession(const HostingSession&) = delete;
  HostingSession& operator=(const HostingSession&) = delete;

  // Stops the room, asking first as RoomHost::StopHosting does, then lets
  // the mapping go; false, and nothing stopped, when the answer is not OK.
  bool Stop();
  // The address the token names: the typed one, else the router's once found.
  std::string Address() const EXCLUDES(lock_);
  // The token guests are given now.
  std::string RoomToken() const EXCLUDES(lock_);
  // The web page's address now; empty while the web is off or no address
  // is known.
  std::string WebAddress() const EXCLUDES(lock_);
  // An address chosen for a room opened without one, when the router gave
  // none: the token names it from now on, as a router's would.
  void UseAddress(const std::string& address) EXCLUDES(lock_);

 private:
  void OutsideAddressFound(const std::string& address) EXCLUDES(lock_);

  RoomHost& host_;
  const Plan plan_;
  const std::string tokenKey_;
  const AddressFound addressFound_;
  mutable Mutex lock_;  // guards foundAddress_; taken alone
  std::string foundAddress_ GUARDED_BY(lock_);
  std::unique_ptr<PortMapper> mapper_;  // last: its thread calls back into the above
};

}  // namespace yoriba
