#include "net/server_connection.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "net/line_io.h"
#include "net/peer_address.h"

namespace yoriba {
namespace {

// The first byte of a TLS connection: a handshake record.
constexpr unsigned char kTlsHandshakeRecord = 0x16;

}  // namespace

ServerConnection::ServerConnection(int fd, PeerAddress peer, std::shared_ptr<InputPace> pace,
                                   std::optional<std::chrono::steady_clock::time_point> loginDeadline)
    : fd_(fd), peer_(peer), pace_(std::move(pace)), loginDeadline_(loginDeadline) {}

ServerConnection::~ServerConnection() { ::close(fd_); }

bool ServerConnection::ReadLine(std::string& line) {
  for (;;) {
    switch (reader_.Next(line)) {
      case LineReader::Status::kLine:
        loginDeadline_.reset();
        for (;;) {
          // The LF counts too: a flood of empty lines is not free.
          const LinePacer::Clock::duration wait = pace_->Take(LinePacer::Clock::now(), line.size() + 1);
          if (wait == LinePacer::Clock::duration::zero()) return true;
          // Asks for no event: poll returns early only when the connection
          // is shut down or broken, which ends the wait and the read.
          pollfd closed{fd_, 0, 0};
          const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
          if (poll(&closed, 1, static_cast<int>(waitMs)) > 0 || !Open()) return false;
        }
      case LineReader::Status::kTooLong:
        return false;
      case LineReader::Status::kNeedMore:
        break;
    }
    if (loginDeadline_ && !AwaitFirstLine()) return false;
    const ReceiveResult received =
        transport_ ? ReceiveInto(*transport_, reader_, false) : ReceiveInto(fd_, reader_, false);
    if (received != ReceiveResult::kData) return false;
  }
}

bool ServerConnection::AwaitFirstLine() {
  if (transport_ && transport_->HasPending()) return true;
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
  open_.store(false);
  outbox_.Close();
  // The goodbye goes out if the socket takes it at once; nobody waits.
  if (Transport* transport = secured_.load()) transport->Shutdown();
  ::shutdown(fd_, SHUT_RDWR);
}

ServerConnection::FirstByte ServerConnection::AwaitFirstByte() {
  if (loginDeadline_ && !AwaitFirstLine()) return FirstByte::kNone;
  for (;;) {
    unsigned char first = 0;
    const ssize_t peeked = recv(fd_, &first, 1, MSG_PEEK);
    if (peeked == 1) return first == kTlsHandshakeRecord ? FirstByte::kTls : FirstByte::kPlain;
    if (peeked < 0 && errno == EINTR) continue;
    return FirstByte::kNone;
  }
}

void ServerConnection::Secure(const std::function<std::unique_ptr<Transport>(
                                  int fd, std::optional<std::chrono::steady_clock::time_point> deadline)>& handshake) {
  transport_ = handshake(fd_, loginDeadline_);
  secured_.store(transport_.get());
}

void ServerConnection::Abort() {
  const linger reset{1, 0};
  setsockopt(fd_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  Close();  // the reset follows when the descriptor is closed
}

sockaddr_storage ServerConnection::PeerSocketAddress() const {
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
