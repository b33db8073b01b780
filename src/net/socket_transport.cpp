#include "net/socket_transport.h"

#include <sys/socket.h>

#include <cerrno>

namespace yoriba {

ssize_t SocketTransport::Send(const iovec* parts, size_t count) {
  msghdr message{};
  message.msg_iov = const_cast<iovec*>(parts);
  message.msg_iovlen = count;
  ssize_t sent;
  do {
    sent = sendmsg(fd_, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent;
}

ssize_t SocketTransport::Receive(char* buffer, size_t size, bool dontWait) {
  return recv(fd_, buffer, size, dontWait ? MSG_DONTWAIT : 0);
}

}  // namespace yoriba
