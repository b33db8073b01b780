#include "net/socket_error.h"

#include <cstring>

namespace yoriba {

SocketError SocketErrorFromErrno(int error) {
  // strerrordesc_np gives the untranslated text: messages below the screen
  // are Shift-JIS, and a translated strerror would be UTF-8.
  const char* description = strerrordesc_np(error);
  std::string message = "Socket Error # " + std::to_string(error) + "\n";
  message += description != nullptr ? description : "Unknown error";
  message += ".";
  return SocketError(message);
}

}  // namespace yoriba
