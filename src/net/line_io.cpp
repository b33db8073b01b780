#include "net/line_io.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "net/transport.h"
#include "protocol/line_reader.h"

namespace yoriba {
namespace {

// Sends the parts whole, in order; the parts are used up as they go.
int SendParts(int fd, iovec* part, size_t partCount) {
  while (partCount > 0) {
    msghdr message{};
    message.msg_iov = part;
    message.msg_iovlen = partCount;
    const ssize_t sent = sendmsg(fd, &message, MSG_NOSIGNAL);
    if (sent >= 0) {
      size_t left = static_cast<size_t>(sent);
      while (partCount > 0 && left >= part->iov_len) {
        left -= part->iov_len;
        ++part;
        --partCount;
      }
      if (partCount > 0) {
        part->iov_base = static_cast<char*>(part->iov_base) + left;
        part->iov_len -= left;
      }
      continue;
    }
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

int SendLine(int fd, std::string_view text) {
  static constexpr char kLineEnd[] = "\r\n";
  iovec parts[2] = {{const_cast<char*>(text.data()), text.size()},
                    {const_cast<char*>(kLineEnd), 2}};
  return SendParts(fd, parts, 2);
}

ReceiveResult ReceiveInto(int fd, LineReader& reader, bool dontWait) {
  for (;;) {
    const ssize_t received = recv(fd, reader.Tail(), reader.Space(), dontWait ? MSG_DONTWAIT : 0);
    if (received > 0) {
      reader.Commit(static_cast<size_t>(received));
      return ReceiveResult::kData;
    }
    if (received == 0) return ReceiveResult::kClosed;
    if (errno == EINTR) continue;
    if (dontWait && (errno == EAGAIN || errno == EWOULDBLOCK)) return ReceiveResult::kData;
    return ReceiveResult::kFailed;
  }
}

ReceiveResult ReceiveInto(Transport& transport, LineReader& reader, bool dontWait) {
  for (;;) {
    const ssize_t received = transport.Receive(reader.Tail(), reader.Space(), dontWait);
    if (received > 0) {
      reader.Commit(static_cast<size_t>(received));
      return ReceiveResult::kData;
    }
    if (received == 0) return ReceiveResult::kClosed;
    if (errno == EINTR) continue;
    if (dontWait && errno == EAGAIN) return ReceiveResult::kData;
    return ReceiveResult::kFailed;
  }
}

int SendLine(Transport& transport, int fd, std::string_view text) {
  std::string line;
  line.reserve(text.size() + 2);
  line.append(text).append("\r\n");
  size_t sent = 0;
  while (sent < line.size()) {
    iovec part{line.data() + sent, line.size() - sent};
    const ssize_t taken = transport.Send(&part, 1);
    if (taken > 0) {
      sent += static_cast<size_t>(taken);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return errno;
    pollfd writable{fd, POLLOUT, 0};
    if (poll(&writable, 1, -1) < 0 && errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace yoriba
