#pragma once

#include <stdexcept>
#include <string>

namespace yoriba {

// The error of the socket layer. Its message is plain ASCII, ready for the
// error box.
class SocketError : public std::runtime_error {
 public:
  explicit SocketError(const std::string& message) : std::runtime_error(message) {}
};

// "Socket Error # <number>" LF "<the system's English description>." for
// a failed socket call, e.g. "Socket Error # 111\nConnection refused.".
SocketError SocketErrorFromErrno(int error);

}  // namespace yoriba
