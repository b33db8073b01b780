/*
 * Moves bytes between a transport and its callers: received ones land directly in the LineReader's
 * own buffer, and a line goes out as two pieces, its text and the CR LF. Both directions repeat a
 * call that a signal interrupted, but when the socket is not ready the read returns while the
 * write sleeps in poll.
 */
#include "net/line_io.h"

#include <poll.h>
#include <sys/uio.h>

#include <cerrno>
#include <string>

#include "net/transport.h"
#include "protocol/line_reader.h"

namespace yoriba {

ReceiveResult ReceiveInto(Transport& transport, LineReader& reader, bool dontWait) {
  for (;;) {
    const ssize_t received = transport.Receive(reader.Tail(), reader.Space(), dontWait);
    if (received > 0) {
      reader.Commit(static_cast<size_t>(received));
      return ReceiveResult::kData;
    }
    if (received == 0) return ReceiveResult::kClosed;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return ReceiveResult::kData;
    return ReceiveResult::kFailed;
  }
}

int SendLine(Transport& transport, int fd, std::string_view text) {
  static constexpr char kLineEnd[] = "\r\n";
  iovec parts[2] = {{const_cast<char*>(text.data()), text.size()},
                    {const_cast<char*>(kLineEnd), 2}};
  iovec* part = parts;
  size_t partCount = 2;
  while (partCount > 0) {
    const ssize_t taken = transport.Send(part, partCount);
    if (taken >= 0) {
      // The parts are used up as they go.
      size_t left = static_cast<size_t>(taken);
      // With 5 bytes of text and 6 taken, the text is dropped, left falls to 1 and the second
      // piece then starts at the LF. An empty text is dropped even when 0 bytes were taken.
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
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
    pollfd writable{fd, POLLOUT, 0};
    // An interrupted wait only leads to another send, which comes back here if there is still no
    // room.
    if (poll(&writable, 1, -1) < 0 && errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace yoriba
