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
// Bytes offered to one connection's socket per turn, at most a line more.
constexpr size_t kBytesPerTurn = 64 * 1024;


// What a transport takes of parts, offered again until it has taken all or
// the socket is full (a TLS session takes one record's worth a call): the
// bytes taken, or -1 with errno when it took none.
ssize_t SendThrough(Transport& transport, iovec* parts, size_t count) {
  ssize_t taken = 0;
  while (count > 0) {
    const ssize_t sent = transport.Send(parts, count);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return taken > 0 ? taken : sent;
    taken += sent;
    for (size_t left = static_cast<size_t>(sent); left > 0 && count > 0;) {
      const size_t step = std::min(left, parts->iov_len);
      parts->iov_base = static_cast<char*>(parts->iov_base) + step;
      parts->iov_len -= step;
      left -= step;
      if (parts->iov_len == 0) {
        ++parts;
        --count;
      }
    }
  }
  return taken;
}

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
    MutexLock lock(lock_);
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
    MutexLock lock(lock_);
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
  // Connections with bytes to send and room in their socket, in the order
  // of their turns; each gets one send per turn.
  std::vector<std::shared_ptr<ServerConnection>> turn;
  std::vector<std::shared_ptr<ServerConnection>> next;
  epoll_event events[kEventsPerWait];
  int nextStallMs = -1;
  for (;;) {
    bool sleep = false;
    {
      MutexLock lock(lock_);
      if (stopping_) return;
      turn.insert(turn.end(), scheduled_.begin(), scheduled_.end());
      scheduled_.clear();
      sleep = turn.empty();
      sleeping_ = sleep;
    }
    // Sleeps until woken, a full socket has room, or a stall is due; with
    // work at hand it only collects the sockets that have room.
    const int count = epoll_wait(epollFd_, events, kEventsPerWait, sleep ? nextStallMs : 0);
    if (sleep) {
      MutexLock lock(lock_);
      sleeping_ = false;
    }
    for (int i = 0; i < count; ++i) {
      if (events[i].data.ptr == nullptr) {
        uint64_t drained = 0;
        [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &drained, sizeof drained);
        continue;
      }
      const auto found = waiting_.find(static_cast<ServerConnection*>(events[i].data.ptr));
      if (found == waiting_.end()) continue;
      // Its turn back; epoll keeps watching it until a send finds room
      // for everything offered.
      turn.push_back(found->second);
    }
    const Clock::time_point now = Clock::now();
    for (std::shared_ptr<ServerConnection>& connection : turn) {
      if (Flush(connection, now)) next.push_back(std::move(connection));
    }
    turn.swap(next);
    next.clear();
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
  if (connection.AllSent()) return connection.MoreQueued();

  // Everything waiting in one call, up to the share of one turn, so that a
  // connection that keeps getting lines cannot hold the others back.
  iovec parts[kPartsPerSend];
  size_t count = 0;
  size_t offered = 0;
  size_t skip = connection.sentOfFirst_;
  for (const ServerConnection::OutgoingLine& line : connection.sending_) {
    if (count == kPartsPerSend || offered >= kBytesPerTurn) break;
    parts[count].iov_base = const_cast<char*>(line->data()) + skip;
    parts[count].iov_len = line->size() - skip;
    offered += parts[count].iov_len;
    skip = 0;
    ++count;
  }
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = count;
  ssize_t sent;
  if (connection.transport_) {
    sent = SendThrough(*connection.transport_, parts, count);
  } else {
    do {
      sent = sendmsg(connection.fd_, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
  }
  if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
    End(connection);  // broken or reset: it departs at once
    return false;
  }
  if (sent > 0) connection.Sent(static_cast<size_t>(sent));
  if (sent == static_cast<ssize_t>(offered)) {
    // The socket took all it was offered: more next turn, if there is
    // more, from the turns, not from epoll.
    if (connection.waitingForRoom_) StopWaitingForRoom(connection);
    return !connection.AllSent() || connection.MoreQueued();
  }

  // The socket is full: epoll gives the connection its turn back when it
  // has room. The stall clock runs from the last byte it took, or from when
  // it first had to wait.
  if (sent > 0 || !connection.waitingForRoom_) connection.lastProgress_ = now;
  if (connection.waitingForRoom_) return false;
  epoll_event room{};
  room.events = EPOLLOUT;
  room.data.ptr = &connection;
  if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, connection.fd_, &room) != 0) {
    End(connection);
    return false;
  }
  connection.waitingForRoom_ = true;
  waiting_.emplace(&connection, shared);
  return false;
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
