/*
 * Feeds the guest from a growing queue in which sent_ marks how much the socket has taken; the
 * rest waits for the next Offer.
 */
#include "support/streaming_host.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <cerrno>

#include "codec/base64.h"

namespace yoriba::test {

void StreamingHost::Accepted(int connection) {
  // Guest and host share a thread, so a send that blocked would wait for a guest that cannot read
  // meanwhile.
  fcntl(connection, F_SETFL, fcntl(connection, F_GETFL) | O_NONBLOCK);
}

void StreamingHost::Queue(std::string_view bytes) { queued_.append(bytes); }

void StreamingHost::QueueLine(std::string_view text) { Queue(EncodeString(text) + "\r\n"); }

void StreamingHost::Offer() {
  while (Connection() >= 0 && sent_ < queued_.size()) {
    const ssize_t n = send(Connection(), queued_.data() + sent_, queued_.size() - sent_, MSG_NOSIGNAL);
    if (n > 0) {
      sent_ += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // full for now, or the guest has gone
    }
  }
}

}  // namespace yoriba::test
