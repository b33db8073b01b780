/*
 * Plays the host end of a loopback connection on the test's own thread. After the constructor has
 * begun listening, Accept takes the guest and ReadLine reads from it. Bytes gather in queued_ and
 * leave through Offer, with sent_ marking how far the socket has taken them, so they may be queued
 * before Accept.
 */
#include "streaming_host.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "codec/base64.h"

namespace yoriba::fault {

StreamingHost::StreamingHost() {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The port in address is still zero, so bind picks a free one and getsockname writes it back.
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 1) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    throw std::runtime_error("cannot listen on the loopback");
  }
  port_ = ntohs(address.sin_port);
}

StreamingHost::~StreamingHost() {
  Close();
  ::close(listener_);
}

bool StreamingHost::Accept(int timeoutMs) {
  pollfd ready{listener_, POLLIN, 0};
  if (poll(&ready, 1, timeoutMs) <= 0) return false;
  // SOCK_NONBLOCK makes a send to a full socket fail at once, which is what lets Offer return.
  connection_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  return connection_ >= 0;
}

std::optional<std::string> StreamingHost::ReadLine(int timeoutMs) {
  for (;;) {
    const size_t end = received_.find('\n');
    if (end != std::string::npos) {
      std::string line = received_.substr(0, end);
      received_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return DecodeString(line);
    }
    pollfd ready{connection_, POLLIN, 0};
    if (poll(&ready, 1, timeoutMs) <= 0) return std::nullopt;
    char chunk[4096];
    const ssize_t got = recv(connection_, chunk, sizeof chunk, 0);
    if (got <= 0) return std::nullopt;
    received_.append(chunk, static_cast<size_t>(got));
  }
}

void StreamingHost::Queue(std::string_view bytes) { queued_.append(bytes); }

void StreamingHost::QueueLine(std::string_view text) { Queue(EncodeString(text) + "\r\n"); }

void StreamingHost::Offer() {
  while (connection_ >= 0 && sent_ < queued_.size()) {
    // If the socket takes 6,000 of 10,000 bytes, the next send starts at byte 6,000.
    const ssize_t n = send(connection_, queued_.data() + sent_, queued_.size() - sent_, MSG_NOSIGNAL);
    if (n > 0) {
      sent_ += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // full for now, or the guest has gone
    }
  }
}

void StreamingHost::Close() {
  if (connection_ >= 0) ::close(connection_);
  connection_ = -1;
}

void StreamingHost::Reset() {
  if (connection_ < 0) return;
  // Lingering for zero seconds turns the close that follows into a reset, so the option must be
  // set first.
  const linger abortive{1, 0};
  setsockopt(connection_, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
  Close();
}

}  // namespace yoriba::fault
