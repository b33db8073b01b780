/*
 * Serves one guest at a time over a real loopback socket. Accept replaces any earlier connection,
 * the read methods share buffer_ for bytes that came in but were not yet taken as lines, and the
 * send methods write straight to the blocking socket. Close and Reset both leave connection_ at
 * -1, which the reads treat as no guest.
 */
#include "fake_host.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "codec/base64.h"
#include "support/bounded_wait.h"
#include "support/line_cut.h"

namespace yoriba::testing {
namespace {

using Clock = std::chrono::steady_clock;

// An end of stream also counts as readable; the recv after it then returns 0. A failed poll counts
// as not readable.
bool WaitReadable(int fd, int timeoutMs) {
  pollfd readable{fd, POLLIN, 0};
  return poll(&readable, 1, timeoutMs) > 0;
}

}  // namespace

FakeHost::FakeHost() {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 4) != 0) {
    throw std::runtime_error("bind/listen");
  }
  socklen_t length = sizeof address;
  // Bound to port 0, the socket got its real port from the system, and only this call tells which.
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
}

FakeHost::~FakeHost() {
  if (connection_ >= 0) close(connection_);
  if (listener_ >= 0) close(listener_);
}

bool FakeHost::Accept(int timeoutMs) {
  if (!WaitReadable(listener_, timeoutMs)) return false;
  if (connection_ >= 0) close(connection_);
  connection_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  // Half a line left by the last guest would otherwise become the start of this guest's first
  // line.
  buffer_.clear();
  if (connection_ < 0) return false;
  // Room for a burst of lines that the guest reads only after SendRaw has
  // returned; the kernel caps the size at its own maximum.
  const int sendBuffer = 4 << 20;
  setsockopt(connection_, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
  return true;
}

std::optional<std::string> FakeHost::ReadRawLine(int timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (std::optional<std::string> line = test::TakeLine(buffer_)) return line;
    // The deadline covers the whole call, so a guest sending one byte at a time cannot stretch the
    // wait.
    if (connection_ < 0 || !WaitReadable(connection_, test::RemainingMs(deadline))) return std::nullopt;
    char chunk[4096];
    const ssize_t got = recv(connection_, chunk, sizeof chunk, 0);
    if (got <= 0) return std::nullopt;
    buffer_.append(chunk, static_cast<size_t>(got));
  }
}

std::optional<std::string> FakeHost::ReadLine(int timeoutMs) {
  std::optional<std::string> raw = ReadRawLine(timeoutMs);
  if (!raw) return std::nullopt;
  try {
    return DecodeString(*raw);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool FakeHost::Silent(int waitMs) {
  // A line that arrived together with an earlier one is already here, and poll on the socket would
  // not see it.
  if (!buffer_.empty()) return false;
  return connection_ < 0 || !WaitReadable(connection_, waitMs);
}

void FakeHost::SendRaw(std::string_view bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL makes a write to a guest that has gone return an error, thrown below, rather
    // than raise SIGPIPE and end the test program.
    const ssize_t n = send(connection_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) throw std::runtime_error("send");
    sent += static_cast<size_t>(n);
  }
}

void FakeHost::SendLine(std::string_view text) { SendRaw(EncodeString(text) + "\r\n"); }

void FakeHost::Close() {
  if (connection_ < 0) return;
  close(connection_);
  connection_ = -1;
}

void FakeHost::Reset() {
  if (connection_ < 0) return;
  // On with a time of zero: close then drops unsent bytes and sends a reset instead of an orderly
  // end.
  const linger abort{1, 0};
  setsockopt(connection_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  close(connection_);
  connection_ = -1;
}

}  // namespace yoriba::testing
