#pragma once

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
};

}  // namespace yoriba
