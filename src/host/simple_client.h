#pragma once

#include <string>

namespace yoriba {

// One roster entry per guest connection: the name it is listed under.
// Owned by that connection's session; created and destroyed by its thread.
class TSimpleClient {
 public:
  std::string Name;  // "Logging In" until the nickname line arrives, then ListedNickname of it
};

}  // namespace yoriba
