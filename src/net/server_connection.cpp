#include "net/server_connection.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "net/line_io.h"
#include "net/peer_address.h"
#include "net/socket_transport.h"
#include "net/websocket_transport.h"
#include "web/first_bytes.h"

namespace yoriba {
namespace {

// The first byte of a TLS connection: a handshake record.
constexpr unsigned char kTlsHandshakeRecord = 0x16;

}  // namespace

ServerConnection::ServerConnection(int fd, PeerAddress peer, std::shared_ptr<InputPace> pace,
                                   std::optional<std::chrono::steady_clock::time_point> loginDeadline)
    : fd_(fd),
      peer_(peer),
      pace_(std::move(pace)),
      loginDeadline_(loginDeadline),
      plain_(std::make_unique<SocketTransport>(fd)),
      transport_(plain_.get()) {}

ServerConnection::~ServerConnection() { ::close(fd_); }

bool ServerConnection::ReadLine(std::string& line) {
  for (;;) {
    switch (reader_.Next(line)) {
      case LineReader::Status::kLine:
        loginDeadline_.reset();
        // The LF counts too: a flood of empty lines is not free.
        return AwaitPace(1, line.size() + 1);
      case LineReader::Status::kTooLong:
        return false;
      case LineReader::Status::kNeedMore:
        break;
    }
    if (loginDeadline_ && !AwaitFirstLine()) return false;
    // Before the first line it is read without waiting, so that a
    // transport's own traffic (a web guest's pings) cannot keep the read
    // past the deadline; the wait for input is AwaitFirstLine's.
    if (ReceiveInto(Through(), reader_, loginDeadline_.has_value()) != ReceiveResult::kData) return false;
    if (!AwaitPace(0, Through().TakeOverheadBytes())) return false;
  }
}

bool ServerConnection::AwaitPace(size_t lines, size_t bytes) {
  if (lines == 0 && bytes == 0) return true;
  for (;;) {
    const LinePacer::Clock::duration wait = pace_->Take(LinePacer::Clock::now(), bytes, lines);
    if (wait == LinePacer::Clock::duration::zero()) return true;
    // Asks for no event: poll returns early only when the connection is
    // shut down or broken, which ends the wait and the read.
    pollfd closed{fd_, 0, 0};
    const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    if (poll(&closed, 1, static_cast<int>(waitMs)) > 0 || !Open()) return false;
  }
}

bool ServerConnection::AwaitFirstLine() {
  if (Through().HasPending()) return true;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*loginDeadline_ -
                                                                  std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd input{fd_, POLLIN, 0};
    const int ready = poll(&input, 1, static_cast<int>(std::min<long long>(left.count(), 60000)));
    if (ready > 0) return true;  // data, an end or an error: the receive tells which
    if (ready < 0 && errno != EINTR) return true;
  }
  MarkEnding(Ending::kLoginTimeout);
  Close();
  return false;
}

void ServerConnection::Close() {
  MoveOnTo(State::kClosed);
  outbox_.Close();
  // The goodbye goes out if the socket takes it at once; nobody waits.
  Through().Shutdown();
  ::shutdown(fd_, SHUT_RDWR);
}

ServerConnection::FirstByte ServerConnection::AwaitFirstBytes(bool tls, bool web) {
  if (loginDeadline_ && !AwaitFirstLine()) return FirstByte::kNone;
  for (;;) {
    unsigned char first = 0;
    const ssize_t peeked = recv(fd_, &first, 1, MSG_PEEK);
    if (peeked == 1) {
      if (tls && first == kTlsHandshakeRecord) return FirstByte::kTls;
      if (!web) return FirstByte::kPlain;
      break;
    }
    if (peeked < 0 && errno == EINTR) continue;
    return FirstByte::kNone;
  }
  // Taken from the socket, not peeked, so that waiting for more works.
  for (;;) {
    switch (ClassifyFirstBytes(request_)) {
      case FirstBytesKind::kHttp:
        return FirstByte::kHttp;
      case FirstBytesKind::kTls:
      case FirstBytesKind::kPlain:
        reader_.Append(request_);
        request_.clear();
        request_.shrink_to_fit();
        return FirstByte::kPlain;
      case FirstBytesKind::kUndecided:
        break;
    }
    if (!ReadRequest(kFirstBytesNeeded)) return FirstByte::kNone;
  }
}

bool ServerConnection::ReadRequest(size_t limit) {
  if (request_.size() >= limit) return false;
  if (loginDeadline_ && !AwaitFirstLine()) return false;
  char buffer[4096];
  for (;;) {
    const ssize_t received = recv(fd_, buffer, std::min(sizeof buffer, limit - request_.size()), 0);
    if (received > 0) {
      request_.append(buffer, static_cast<size_t>(received));
      return true;
    }
    if (received < 0 && errno == EINTR) continue;
    return false;
  }
}

bool ServerConnection::SendWhole(std::string_view bytes, std::chrono::steady_clock::time_point deadline) {
  while (!bytes.empty()) {
    const ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<size_t>(sent));
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd output{fd_, POLLOUT, 0};
    if (left.count() <= 0 || poll(&output, 1, static_cast<int>(left.count())) < 0) return false;
  }
  return true;
}

void ServerConnection::UseWebSocket() {
  request_.clear();
  request_.shrink_to_fit();
  secured_ = std::make_unique<WebSocketTransport>(fd_);
  web_.store(true);  // before the transport, so that it never looks encrypted
  transport_.store(secured_.get());
}

void ServerConnection::Secure(const std::function<std::unique_ptr<Transport>(
                                  int fd, std::optional<std::chrono::steady_clock::time_point> deadline)>& handshake) {
  secured_ = handshake(fd_, loginDeadline_);
  transport_.store(secured_.get());
}

void ServerConnection::CloseWithLine(std::string_view line) {
  const std::string bytes = std::string(line) + "\r\n";
  const iovec part{const_cast<char*>(bytes.data()), bytes.size()};
  // A new socket's buffer takes one short line at once; if it does not,
  // the guest goes without it rather than hold anybody up.
  [[maybe_unused]] const ssize_t sent = Through().Send(&part, 1);
  Close();
}

void ServerConnection::Abort() {
  const linger reset{1, 0};
  setsockopt(fd_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  Close();  // the reset follows when the descriptor is closed
}

void ServerConnection::Admit(const sockaddr_storage& guest, PeerAddress peer, std::shared_ptr<InputPace> pace) {
  forwarded_ = guest;
  peer_ = peer;
  pace_ = std::move(pace);
}

sockaddr_storage ServerConnection::PeerSocketAddress() const {
  if (forwarded_.ss_family != AF_UNSPEC) return forwarded_;
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  if (getpeername(fd_, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return {};
  return peer;
}

std::string ServerConnection::LocalAddress() const {
  sockaddr_storage local{};
  socklen_t size = sizeof local;
  if (getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &size) != 0) return {};
  return PeerAddressText(local);
}

}  // namespace yoriba
