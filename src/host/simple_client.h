#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>

namespace yoriba {

class ServerConnection;

// One roster entry per guest connection. Created and destroyed by that
// connection's own thread.
class TSimpleClient {
 public:
  std::string Address;  // our own end of the connection (the interface the guest reached)
  std::string Name;     // "Logging In" until the nickname line arrives, then ListedNickname of it
  int32_t Index = 0;    // roster size just before this entry was added
  ServerConnection* Thread = nullptr;  // not owned
  // Beyond the listener's own entry: what the host's list of guests shows
  // and what a ban is matched against.
  uint64_t Id = 0;                // unique for the life of the host
  std::string Peer;               // the guest's own address, "192.0.2.7" or "2001:db8::7"
  sockaddr_storage PeerSocket{};  // the same as a socket address
  bool Kicked = false;            // ended by the host; guarded by the roster lock like Name
};

}  // namespace yoriba
