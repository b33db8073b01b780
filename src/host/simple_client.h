#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>

namespace yoriba {

class ServerConnection;

// One roster entry per guest connection: the name it is listed under, and
// what the host's list of guests shows and a ban is matched against.
// Owned by that connection's session; created and destroyed by its thread.
class TSimpleClient {
 public:
  std::string Name;  // "Logging In" until the nickname line arrives, then ListedNickname of it
  ServerConnection* Connection = nullptr;  // not owned
  uint64_t Id = 0;                // unique for the life of the host
  std::string Peer;               // the guest's own address, "192.0.2.7" or "2001:db8::7"
  sockaddr_storage PeerSocket{};  // the same as a socket address
  bool Kicked = false;            // ended by the host; guarded by the roster lock like Name
  bool Own = false;               // the host window's own guest, never kicked; likewise
  bool Rostered = false;          // named in a roster that went out; guarded likewise
};

}  // namespace yoriba
