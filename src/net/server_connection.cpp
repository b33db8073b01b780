#include "net/server_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/line_io.h"

namespace yoriba {
namespace {

// Queue buffers larger than this are given back once they drain, so that a
// burst of long lines (a full room's rosters) leaves no memory behind and an
// idle room of a thousand guests stays small.
constexpr size_t kKeptCapacity = 16 * 1024;
// Newly queued bytes join an unfinished send only while its rest is below
// this: a longer rest fills the socket by itself, and moving it up to make
// room would copy megabytes for a guest that is far behind.
constexpr size_t kJoinBelow = 64 * 1024;

void Release(std::string& buffer) { std::string().swap(buffer); }

}  // namespace

ServerConnection::ServerConnection(int fd, LinePacer pacer) : fd_(fd), pacer_(pacer) {}

ServerConnection::~ServerConnection() { ::close(fd_); }

bool ServerConnection::ReadLine(std::string& line) {
  for (;;) {
    switch (reader_.Next(line)) {
      case LineReader::Status::kLine:
        for (;;) {
          const LinePacer::Clock::duration wait = pacer_.Take(LinePacer::Clock::now());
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
    if (ReceiveInto(fd_, reader_, false) != ReceiveResult::kData) return false;
  }
}

void ServerConnection::Close() {
  open_.store(false);
  ::shutdown(fd_, SHUT_RDWR);
  std::lock_guard lock(queueLock_);
  Release(queued_);
}

void ServerConnection::Abort() {
  const linger reset{1, 0};
  setsockopt(fd_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  Close();  // the reset follows when the descriptor is closed
}

std::string ServerConnection::LocalAddress() const {
  sockaddr_in local{};
  socklen_t size = sizeof local;
  char text[INET_ADDRSTRLEN] = {};
  if (getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &size) != 0 ||
      inet_ntop(AF_INET, &local.sin_addr, text, sizeof text) == nullptr) {
    return {};
  }
  return text;
}

ServerConnection::Queued ServerConnection::Enqueue(std::string_view text, size_t limit) {
  std::lock_guard lock(queueLock_);
  if (!Open()) return Queued::kClosed;
  if (queued_.size() + taken_.load() + text.size() + 2 > limit) return Queued::kOverLimit;
  queued_.append(text).append("\r\n");
  if (scheduled_) return Queued::kAppended;
  scheduled_ = true;
  return Queued::kFirst;
}

void ServerConnection::TakeQueued() {
  std::lock_guard lock(queueLock_);
  if (sent_ == sending_.size()) {
    sending_.clear();
    sent_ = 0;
    sending_.swap(queued_);
  } else if (!queued_.empty() && sending_.size() - sent_ < kJoinBelow) {
    sending_.erase(0, sent_);
    sent_ = 0;
    sending_ += queued_;
    queued_.clear();
  }
  taken_.store(sending_.size() - sent_);
}

bool ServerConnection::MoreQueued() {
  sending_.clear();
  sent_ = 0;
  if (sending_.capacity() > kKeptCapacity) Release(sending_);
  std::lock_guard lock(queueLock_);
  if (!queued_.empty()) return true;
  if (queued_.capacity() > kKeptCapacity) Release(queued_);
  scheduled_ = false;
  return false;
}

void ServerConnection::DropQueue() {
  Release(sending_);
  sent_ = 0;
  taken_.store(0);
  std::lock_guard lock(queueLock_);
  Release(queued_);
  scheduled_ = false;
}

}  // namespace yoriba
