/*
 * Listens on a loopback port from construction on and serves one guest at a time. Accept replaces
 * the connection and passes it to the derived class through Accepted; reads then gather bytes in
 * received_, from which TakeLine cuts the lines. Each wait goes through poll first, so a missing
 * guest or line ends in false or nothing.
 */
#include "support/stand_in_host.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "codec/base64.h"
#include "support/line_cut.h"

namespace yoriba::test {
namespace {

using Clock = std::chrono::steady_clock;

bool WaitReadable(int fd, int timeoutMs) {
  pollfd readable{fd, POLLIN, 0};
  // A hang-up or an error also makes poll return 1, so true does not promise data. An interrupted
  // poll returns -1 and reads as false.
  return poll(&readable, 1, timeoutMs) > 0;
}

}  // namespace

StandInHost::StandInHost() {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // On failure the listener is closed here, since the destructor does not run when the constructor
  // throws.
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 4) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(listener_);
    throw std::runtime_error("cannot listen on the loopback");
  }
  port_ = ntohs(address.sin_port);
}

StandInHost::~StandInHost() {
  Close();
  ::close(listener_);
}

bool StandInHost::Accept(std::chrono::milliseconds wait) {
  if (!WaitReadable(listener_, static_cast<int>(wait.count()))) return false;
  Close();
  // Bytes left from the guest before must not run into the first line of the new one.
  received_.clear();
  connection_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  if (connection_ < 0) return false;
  Accepted(connection_);
  return true;
}

std::optional<std::string> StandInHost::ReadRawLine(std::chrono::milliseconds wait) {
  const Clock::time_point deadline = Clock::now() + wait;
  for (;;) {
    // The buffer comes before the socket: when one recv brings two lines, the second call returns
    // the second line without polling, even after Close.
    if (std::optional<std::string> line = TakeLine(received_)) return line;
    if (connection_ < 0 || !WaitReadable(connection_, RemainingMs(deadline))) return std::nullopt;
    char chunk[4096];
    const ssize_t got = recv(connection_, chunk, sizeof chunk, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // The end of the connection or an error; an unfinished line stays in received_ and is not
    // returned.
    if (got <= 0) return std::nullopt;
    received_.append(chunk, static_cast<size_t>(got));
  }
}

std::optional<std::string> StandInHost::ReadLine(std::chrono::milliseconds wait) {
  std::optional<std::string> raw = ReadRawLine(wait);
  if (!raw) return std::nullopt;
  try {
    return DecodeString(*raw);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool StandInHost::Silent(std::chrono::milliseconds wait) {
  // Bytes read earlier but not taken, even part of a line, count as sound. So does the guest
  // closing, which makes the socket readable.
  if (!received_.empty()) return false;
  return connection_ < 0 || !WaitReadable(connection_, static_cast<int>(wait.count()));
}

void StandInHost::Close() {
  if (connection_ < 0) return;
  ::close(connection_);
  connection_ = -1;
}

void StandInHost::Reset() {
  if (connection_ < 0) return;
  // Lingering on with a time of zero makes the close below send a reset and drop unsent data.
  const linger abortive{1, 0};
  setsockopt(connection_, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
  Close();
}

}  // namespace yoriba::test
