#pragma once

// The port a person types for a room: a whole number from 1 to 65535.
// Ports below 1024 are accepted here; whether this user may open one is the
// system's to say when hosting starts.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace yoriba {

inline constexpr int32_t kLowestPort = 1;
inline constexpr int32_t kHighestPort = 65535;

// The port text is no integer, or one outside kLowestPort..kHighestPort.
// Its message (Shift-JIS) is the integer parser's, or
// "Port <n> is not between 1 and 65535".
class BadPortText : public std::runtime_error {
 public:
  explicit BadPortText(const std::string& message) : std::runtime_error(message) {}
};

// text trimmed and read by the integer parser (so "$FA0" is 4000 too).
// Throws BadPortText.
int32_t PortFromText(std::string_view text);

}  // namespace yoriba
