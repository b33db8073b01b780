/*
 * Connects a real socket to a host and exchanges bytes or lines with it, in plain TCP or through a
 * transport_ that speaks TLS. The constructors differ in how they make the socket and share
 * Connect; SendSome and ReceiveSome then hide which of the two ways is in use. Sending and reading
 * try the socket without waiting and poll when it is not ready, against one deadline per call.
 * Also here are port reservations for tests that need a port number in advance.
 */
#include "support/test_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "codec/base64.h"
#include "net/transport.h"
#include "support/line_cut.h"
#include "support/socket_address.h"
#include "tls/tls_session.h"

namespace yoriba::test {
namespace {

using Clock = std::chrono::steady_clock;

std::runtime_error SystemError(const char* what) {
  return std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

TestClient::TestClient(uint16_t port, int receiveBuffer) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw SystemError("socket");
  if (receiveBuffer > 0) {
    // Set before connecting, because the receive window offered to the host is settled from the
    // handshake on.
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(port);
  Connect(reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

TestClient::TestClient(const char* address, uint16_t port) {
  const sockaddr_storage to = SocketAddress(address, port);
  fd_ = socket(to.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw SystemError("socket");
  Connect(reinterpret_cast<const sockaddr*>(&to), SizeOf(to));
}

TestClient::TestClient(From from, uint16_t port) : TestClient(from, "127.0.0.1", port) {}

TestClient::TestClient(From from, const char* address, uint16_t port) {
  // Source port 0 leaves the choice of port to the system, so that many guests can come from one
  // address.
  const sockaddr_storage source = SocketAddress(from.address, 0);
  const sockaddr_storage to = SocketAddress(address, port);
  if (source.ss_family != to.ss_family) throw std::runtime_error(std::string("bad address ") + from.address);
  fd_ = socket(to.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw SystemError("socket");
  if (bind(fd_, reinterpret_cast<const sockaddr*>(&source), SizeOf(source)) != 0) {
    // Built before the close, which may change the errno that the text is made from.
    const auto error = SystemError("bind");
    ::close(fd_);
    throw error;
  }
  Connect(reinterpret_cast<const sockaddr*>(&to), SizeOf(to));
}

TestClient::TestClient(const Tls& tls, uint16_t port) : TestClient(port) {
  try {
    transport_ = ConnectSecurely(fd_, tls.fingerprint, Clock::now() + kWait);
  } catch (...) {
    // The delegated constructor has finished, so the destructor runs after this throw as well;
    // Close leaves fd_ at -1, which makes the second call do nothing.
    Close();
    throw;
  }
}

// Closes fd_ itself on failure, as its callers are constructors and a constructor that throws gets
// no destructor call.
void TestClient::Connect(const sockaddr* to, socklen_t size) {
  if (connect(fd_, to, size) != 0) {
    const auto error = SystemError("connect");
    ::close(fd_);
    throw error;
  }
}

TestClient::~TestClient() { Close(); }

void TestClient::Close() {
  // The transport goes first, so that it does not outlive the descriptor it runs over.
  transport_.reset();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

ssize_t TestClient::SendSome(std::string_view bytes) {
  // MSG_NOSIGNAL turns a send to a closed connection into an EPIPE error instead of a signal that
  // would end the test program.
  if (!transport_) return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  const iovec part{const_cast<char*>(bytes.data()), bytes.size()};
  return transport_->Send(&part, 1);
}

ssize_t TestClient::ReceiveSome(char* buffer, size_t size) {
  if (!transport_) return recv(fd_, buffer, size, MSG_DONTWAIT);
  return transport_->Receive(buffer, size, true);
}

void TestClient::Reset() {
  const linger abortive{1, 0};
  // Has to come before Close, since it is the closing of the descriptor that it turns into a
  // reset.
  setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
  Close();
}

void TestClient::SendRaw(std::string_view bytes, std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  while (!bytes.empty()) {
    // May take just a part: of 10 bytes with 4 taken, the next round offers the other 6.
    const ssize_t sent = SendSome(bytes);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<size_t>(sent));
      continue;
    }
    // A full socket or an interrupted call is no failure and goes on to the poll below.
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      throw SystemError("send");
    }
    pollfd writable{fd_, POLLOUT, 0};
    // Only 0 means that the time is up; an interrupted poll returns -1 and the send is tried
    // again. The deadline is fixed at the start, so slow progress does not extend it.
    if (poll(&writable, 1, RemainingMs(deadline)) == 0) {
      throw std::runtime_error("send: no room within the wait");
    }
  }
}

void TestClient::SendLine(std::string_view text, std::chrono::milliseconds wait) {
  SendRaw(EncodeString(text) + "\r\n", wait);
}

std::optional<std::string> TestClient::ReadRawLine(std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  for (;;) {
    // Comes before the check of closed_, so that whole lines received ahead of the close are still
    // handed out, one per call.
    if (std::optional<std::string> line = TakeLine(received_)) return line;
    if (closed_) return std::nullopt;
    // Bytes the transport already holds would not make the socket readable, and polling for them
    // could wait in vain.
    if (!transport_ || !transport_->HasPending()) {
      pollfd readable{fd_, POLLIN, 0};
      if (poll(&readable, 1, RemainingMs(deadline)) <= 0) return std::nullopt;
    }
    char chunk[65536];
    const ssize_t got = ReceiveSome(chunk, sizeof chunk);
    if (got > 0) {
      received_.append(chunk, static_cast<size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
      // Both an orderly end and an error such as a reset count as closed. The next round then
      // returns nothing, leaving an unfinished last line in received_.
      closed_ = true;
    }
  }
}

std::optional<std::string> TestClient::ReadLine(std::chrono::milliseconds wait) {
  std::optional<std::string> line = ReadRawLine(wait);
  if (!line) return std::nullopt;
  return DecodeString(*line);
}

bool TestClient::WaitClosed(std::chrono::milliseconds wait, int* skipped) {
  // One deadline covers all the lines, so a host that keeps sending cannot prolong the wait. Two
  // lines and then a close give true with skipped at 2; if the time runs out first, skipped is
  // still set and the result is false.
  const auto deadline = Clock::now() + wait;
  int lines = 0;
  while (ReadRawLine(std::chrono::milliseconds(RemainingMs(deadline)))) ++lines;
  if (skipped != nullptr) *skipped = lines;
  return closed_;
}

// When the connection succeeds, the client's destructor closes it again before this returns.
bool ConnectRefused(uint16_t port) {
  try {
    TestClient client(port);
    return false;
  } catch (const std::runtime_error&) {
    return true;
  }
}

bool ConnectRefused(const char* address, uint16_t port) {
  try {
    TestClient client(address, port);
    return false;
  } catch (const std::runtime_error&) {
    return true;
  }
}

ReservedPort::ReservedPort() {
  fd_ = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw SystemError("socket");
  // With IPV6_V6ONLY off, one IPv6 socket on the any-address takes the port for IPv4 as well.
  const int off = 0;
  const int on = 1;
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_any;
  socklen_t size = sizeof address;
  // Both options must be in place before bind, which checks them against other sockets. The port
  // in address is 0, so bind picks one and getsockname reads it back.
  if (setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) != 0 ||
      setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    const auto error = SystemError("reserve a port");
    ::close(fd_);
    throw error;
  }
  port_ = ntohs(address.sin6_port);
}

ReservedPort::~ReservedPort() { ::close(fd_); }

HeldPort::HeldPort() {
  // If this throws, the ReservedPort part is already complete and its destructor closes fd_.
  if (listen(fd_, 1) != 0) throw SystemError("hold a port");
}

}  // namespace yoriba::test
