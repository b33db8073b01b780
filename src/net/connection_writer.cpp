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

namespace yoriba {
namespace {

constexpr int kEventsPerWait = 256;
// Lines handed to one send call at most (the system's limit is 1024).
constexpr size_t kPartsPerSend = 256;

}  // namespace

ConnectionWriter::ConnectionWriter(const BroadcastLog& log) : log_(log) {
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
  turnDone_.notify_all();
  Wake();
  thread_.join();
  for (const std::shared_ptr<ServerConnection>& connection : members_) {
    if (connection->waitingForRoom_) StopWaitingForRoom(*connection);
  }
  members_.clear();
  added_.clear();
  ::close(epollFd_);
  ::close(wakeFd_);
}

void ConnectionWriter::Add(std::shared_ptr<ServerConnection> connection) {
  {
    std::lock_guard lock(lock_);
    added_.push_back(std::move(connection));
  }
  Notify();
}

void ConnectionWriter::Notify() {
  bool wake = false;
  {
    std::lock_guard lock(lock_);
    notified_ = true;
    wake = sleeping_;
    sleeping_ = false;
  }
  if (wake) Wake();
}

void ConnectionWriter::Settle() {
  std::unique_lock lock(lock_);
  // The turn under way may have looked at the connections before they closed.
  const uint64_t turn = turnsBegun_ + 1;
  notified_ = true;
  const bool wake = sleeping_;
  sleeping_ = false;
  if (wake) Wake();
  turnDone_.wait(lock, [&] { return turnsDone_ >= turn || stopping_; });
}

void ConnectionWriter::Wake() {
  const uint64_t one = 1;
  // Fails only when the counter is already non-zero: the thread wakes anyway.
  [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

void ConnectionWriter::Run() {
  epoll_event events[kEventsPerWait];
  int nextStallMs = -1;
  for (;;) {
    bool sleep = false;
    uint64_t turn = 0;
    {
      std::lock_guard lock(lock_);
      if (stopping_) return;
      turn = ++turnsBegun_;
      for (std::shared_ptr<ServerConnection>& connection : added_) members_.push_back(std::move(connection));
      added_.clear();
      // After a turn everything due has been handed over, or waits for
      // room; only a notification or a socket with room brings more.
      sleep = !notified_;
      notified_ = false;
      sleeping_ = sleep;
    }
    // Sleeps until notified, a full socket has room, or a stall is due;
    // with work at hand it only collects the sockets that have room.
    const int count = epoll_wait(epollFd_, events, kEventsPerWait, sleep ? nextStallMs : 0);
    if (sleep) {
      std::lock_guard lock(lock_);
      sleeping_ = false;
    }
    for (int i = 0; i < count; ++i) {
      if (events[i].data.ptr == nullptr) {
        uint64_t drained = 0;
        [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &drained, sizeof drained);
        continue;
      }
      // Still a member: a connection leaves only after it left epoll.
      static_cast<ServerConnection*>(events[i].data.ptr)->hasRoom_ = true;
    }
    // One look at the log's end per turn: every connection gets at most
    // what was written before it, so that one that keeps getting lines
    // cannot hold the others back.
    const uint64_t logEnd = log_.End();
    const Clock::time_point now = Clock::now();
    std::erase_if(members_, [&](const std::shared_ptr<ServerConnection>& connection) {
      return !Flush(*connection, logEnd, now);
    });
    nextStallMs = EndStalled(Clock::now());
    {
      std::lock_guard lock(lock_);
      turnsDone_ = turn;
    }
    turnDone_.notify_all();
  }
}

bool ConnectionWriter::Flush(ServerConnection& connection, uint64_t logEnd, Clock::time_point now) {
  if (!connection.Open()) {
    End(connection);
    return false;
  }
  if (connection.waitingForRoom_ && !connection.hasRoom_) return true;
  connection.hasRoom_ = false;
  // Own lines are taken after the log's end was read: one queued later
  // may be due beyond that end, never before it.
  connection.TakeQueued();
  bool progress = false;
  bool full = false;
  iovec parts[kPartsPerSend];
  for (;;) {
    // Everything due in one call, as far as one call can carry it.
    const size_t count = connection.Gather(parts, kPartsPerSend, logEnd);
    if (count == 0) break;
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = count;
    const ssize_t sent = sendmsg(connection.fd_, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent > 0) {
      connection.Sent(static_cast<size_t>(sent), logEnd);
      progress = true;
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      full = true;
      break;
    }
    End(connection);  // broken or reset: it departs at once
    return false;
  }

  if (full) {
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
    }
    return true;  // epoll reports when the socket has room
  }
  if (connection.waitingForRoom_) StopWaitingForRoom(connection);
  return true;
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
  connection.hasRoom_ = false;
}

int ConnectionWriter::EndStalled(Clock::time_point now) {
  const auto limit = std::chrono::milliseconds(stallLimitMs_.load());
  Clock::duration nextDue = Clock::duration::max();
  std::erase_if(members_, [&](const std::shared_ptr<ServerConnection>& connection) {
    if (!connection->waitingForRoom_) return false;
    const Clock::duration waited = now - connection->lastProgress_;
    if (waited >= limit) {
      End(*connection);
      return true;
    }
    nextDue = std::min(nextDue, limit - waited);
    return false;
  });
  if (nextDue == Clock::duration::max()) return -1;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(nextDue).count());
}

}  // namespace yoriba
