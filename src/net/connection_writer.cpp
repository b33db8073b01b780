#include "net/connection_writer.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "net/socket_error.h"
#include "net/transport.h"

namespace yoriba {
namespace {

constexpr int kEventsPerWait = 256;
// Lines handed to one send call at most (the system's limit is 1024).
constexpr size_t kPartsPerSend = 256;

}  // namespace

ConnectionWriter::ConnectionWriter() {
  epollFd_ = epoll_create1(EPOLL_CLOEXEC);
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  epoll_event wake{};
  wake.events = EPOLLIN;
  wake.data.ptr = nullptr;
  if (epollFd_ < 0 || wakeFd_ < 0 || epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &wake) != 0) {
    const int error = errno;
    if (epollFd_ >= 0) ::close(epollFd_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
    throw SocketErrorFromErrno(error);
  }
  try {
    thread_ = std::thread(&ConnectionWriter::Run, this);
  } catch (const std::system_error& error) {
    ::close(epollFd_);
    ::close(wakeFd_);
    throw SocketError(std::string("Could not start the writing thread: ") + error.what());
  }
}

ConnectionWriter::~ConnectionWriter() {
  {
    std::lock_guard lock(lock_);
    stopping_ = true;
  }
  Wake();
  thread_.join();
  for (auto& [raw, connection] : waiting_) {
    epoll_ctl(epollFd_, EPOLL_CTL_DEL, raw->fd_, nullptr);
    raw->waitingForRoom_ = false;
  }
  waiting_.clear();
  scheduled_.clear();
  ::close(epollFd_);
  ::close(wakeFd_);
}

void ConnectionWriter::Schedule(std::vector<std::shared_ptr<ServerConnection>>& connections) {
  if (connections.empty()) return;
  bool wake = false;
  {
    std::lock_guard lock(lock_);
    if (scheduled_.empty()) {
      scheduled_.swap(connections);
    } else {
      scheduled_.insert(scheduled_.end(), connections.begin(), connections.end());
    }
    wake = sleeping_;
    sleeping_ = false;
  }
  connections.clear();
  if (wake) Wake();
}

void ConnectionWriter::Wake() {
  const uint64_t one = 1;
  // Fails only when the counter is already non-zero: the thread wakes anyway.
  [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

void ConnectionWriter::Run() {
  std::vector<std::shared_ptr<ServerConnection>> ready;
  std::vector<std::shared_ptr<ServerConnection>> again;  // had more queued after their turn
  epoll_event events[kEventsPerWait];
  int nextStallMs = -1;
  for (;;) {
    bool sleep = false;
    {
      std::lock_guard lock(lock_);
      if (stopping_) return;
      ready.swap(scheduled_);
      sleep = ready.empty() && again.empty();
      sleeping_ = sleep;
    }
    // Sleeps until woken, a full socket has room, or a stall is due; with
    // work at hand it only collects the sockets that have room.
    const int count = epoll_wait(epollFd_, events, kEventsPerWait, sleep ? nextStallMs : 0);
    if (sleep) {
      std::lock_guard lock(lock_);
      sleeping_ = false;
    }
    const Clock::time_point now = Clock::now();
    for (int i = 0; i < count; ++i) {
      if (events[i].data.ptr == nullptr) {
        uint64_t drained = 0;
        [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &drained, sizeof drained);
        continue;
      }
      const auto found = waiting_.find(static_cast<ServerConnection*>(events[i].data.ptr));
      if (found == waiting_.end()) continue;
      const std::shared_ptr<ServerConnection> connection = found->second;
      if (Flush(connection, now)) again.push_back(connection);
    }
    // One send per connection and turn, so that a connection that keeps
    // getting lines cannot hold the others back.
    for (std::shared_ptr<ServerConnection>& connection : again) {
      if (Flush(connection, now)) ready.push_back(std::move(connection));
    }
    again.clear();
    for (std::shared_ptr<ServerConnection>& connection : ready) {
      if (Flush(connection, now)) again.push_back(std::move(connection));
    }
    ready.clear();
    nextStallMs = EndStalled(Clock::now());
  }
}

bool ConnectionWriter::Flush(const std::shared_ptr<ServerConnection>& shared, Clock::time_point now) {
  ServerConnection& connection = *shared;
  if (!connection.Open()) {
    End(connection);
    return false;
  }
  connection.TakeQueued();
  bool progress = false;
  iovec parts[kPartsPerSend];
  while (!connection.AllSent()) {
    // Everything waiting in one call, as far as one call can carry it.
    size_t count = 0;
    for (const ServerConnection::OutgoingLine& line : connection.sending_) {
      if (count == kPartsPerSend) break;
      parts[count].iov_base = const_cast<char*>(line->data());
      parts[count].iov_len = line->size();
      ++count;
    }
    parts[0].iov_base = static_cast<char*>(parts[0].iov_base) + connection.sentOfFirst_;
    parts[0].iov_len -= connection.sentOfFirst_;
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = count;
    const ssize_t sent = connection.transport_ ? connection.transport_->Send(parts, count)
                                               : sendmsg(connection.fd_, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent > 0) {
      connection.Sent(static_cast<size_t>(sent));
      progress = true;
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    End(connection);  // broken or reset: it departs at once
    return false;
  }

  if (!connection.AllSent()) {
    if (progress || !connection.waitingForRoom_) connection.lastProgress_ = now;
    if (!connection.waitingForRoom_) {
      epoll_event room{};
      room.events = EPOLLOUT;
      room.data.ptr = &connection;
      if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, connection.fd_, &room) != 0) {
        End(connection);
        return false;
      }
      connection.waitingForRoom_ = true;
      waiting_.emplace(&connection, shared);
    }
    return false;  // epoll calls it back when the socket has room
  }
  if (connection.waitingForRoom_) StopWaitingForRoom(connection);
  return connection.MoreQueued();
}

void ConnectionWriter::End(ServerConnection& connection) {
  if (connection.Open()) connection.Abort();
  connection.Stop();
  connection.DropQueue();
  if (connection.waitingForRoom_) StopWaitingForRoom(connection);
}

void ConnectionWriter::StopWaitingForRoom(ServerConnection& connection) {
  epoll_ctl(epollFd_, EPOLL_CTL_DEL, connection.fd_, nullptr);
  connection.waitingForRoom_ = false;
  waiting_.erase(&connection);  // may release the connection: the caller holds its own reference
}

int ConnectionWriter::EndStalled(Clock::time_point now) {
  const auto limit = std::chrono::milliseconds(stallLimitMs_.load());
  std::vector<std::shared_ptr<ServerConnection>> stalled;
  Clock::duration nextDue = Clock::duration::max();
  for (const auto& [raw, connection] : waiting_) {
    const Clock::duration waited = now - raw->lastProgress_;
    if (waited >= limit) {
      stalled.push_back(connection);
    } else {
      nextDue = std::min(nextDue, limit - waited);
    }
  }
  for (const std::shared_ptr<ServerConnection>& connection : stalled) {
    connection->MarkEnding(Ending::kStall);
    End(*connection);
  }
  if (nextDue == Clock::duration::max()) return -1;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(nextDue).count());
}

}  // namespace yoriba
