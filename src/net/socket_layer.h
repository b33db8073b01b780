#pragma once

// What the socket layer tells about itself and the machine.

#include <string>
#include <string_view>

namespace yoriba {

inline constexpr std::string_view kSocketLayerVersion = "1.0.0";

// The system's host name (gethostname); empty when it cannot be read.
std::string LocalHostName();

// Every guest of a room takes a descriptor: raises this process's soft limit
// of open descriptors to its hard limit. Quietly keeps the old one when
// that fails.
void RaiseOpenFileLimit();

}  // namespace yoriba
