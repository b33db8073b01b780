#include "net/connection_writer.h"

#include <linux/sockios.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "net/socket_error.h"
#include "net/transport.h"

namespace yoriba {
namespace {

// The bytes a socket holds that its peer has not acknowledged.
int QueuedBytes(int fd) {
  int queued = 0;
  if (ioctl(fd, SIOCOUTQ, &queued) != 0) return 0;
  return queued;
}

constexpr int kEventsPerWait = 256;
// How often a full socket's queue is looked at for what its guest took.
constexpr std::chrono::milliseconds kProgressLook{250};
// Bytes offered to one connection's socket per turn, at most an own line more.
constexpr size_t kBytesPerTurn = 64 * 1024;
// A connection sent nothing this long hears from its transport (a web
// guest's ping), so that proxies and phones keep a quiet room's
// connection open.
constexpr std::chrono::seconds kKeepAliveAfter{30};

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

ConnectionWriter::ConnectionWriter(BroadcastLog& log) : log_(log) {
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
    adopted_.clear();
  }
  Wake();
  thread_.join();
  for (const std::unique_ptr<Record>& record : records_) {
    if (record->waitingForRoom) epoll_ctl(epollFd_, EPOLL_CTL_DEL, record->connection->Socket(), nullptr);
  }
  records_.clear();
  ::close(epollFd_);
  ::close(wakeFd_);
}

void ConnectionWriter::Adopt(std::shared_ptr<ServerConnection> connection, BroadcastLog::Cursor cursor) {
  auto record = std::make_unique<Record>();
  record->connection = std::move(connection);
  record->cursor = std::move(cursor);
  {
    MutexLock lock(lock_);
    adopted_.push_back(std::move(record));
  }
  Tell();
}

void ConnectionWriter::Tell() {
  bool wake = false;
  {
    MutexLock lock(lock_);
    told_ = true;
    wake = sleeping_;
    sleeping_ = false;
  }
  if (wake) Wake();
}

void ConnectionWriter::Wake() {
  const uint64_t one = 1;
  // Fails only when the counter is already non-zero: the thread wakes anyway.
  [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

void ConnectionWriter::Run() {
  epoll_event events[kEventsPerWait];
  int nextStallMs = -1;
  bool busy = false;  // the last turn left bytes that the sockets had room for
  for (;;) {
    bool sleep = false;
    {
      MutexLock lock(lock_);
      if (stopping_) return;
      for (std::unique_ptr<Record>& record : adopted_) records_.push_back(std::move(record));
      adopted_.clear();
      sleep = !told_ && !busy;
      told_ = false;
      sleeping_ = sleep;
    }
    // Sleeps until told, a full socket has room, or a stall is due; with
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
      static_cast<Record*>(events[i].data.ptr)->roomReady = true;
    }
    // One turn: every connection its share. Read before any outbox, so
    // that an own line placed before this end is taken in this turn.
    const uint64_t logEnd = log_.End();
    const Clock::time_point now = Clock::now();
    busy = false;
    bool left = false;
    for (size_t i = 0; i < records_.size();) {
      switch (Flush(*records_[i], logEnd, now)) {
        case Turn::kGone:
          records_[i] = std::move(records_.back());
          records_.pop_back();
          left = true;
          continue;
        case Turn::kMore:
          busy = true;
          break;
        case Turn::kIdle:
        case Turn::kWaiting:
          break;
      }
      ++i;
    }
    // What only the connections that left still needed goes now, not when
    // the next block fills: after a stop, that may be never.
    if (left) log_.LetGoOfUnread();
    const Clock::time_point after = Clock::now();
    nextStallMs = EndStalled(after);
    const int nextKeepAliveMs = KeepAlive(after);
    if (nextKeepAliveMs >= 0 && (nextStallMs < 0 || nextKeepAliveMs < nextStallMs)) nextStallMs = nextKeepAliveMs;
  }
}

void ConnectionWriter::TakeOrders(Record& record) {
  ConnectionOutbox& outbox = record.connection->Outbox();
  std::deque<ConnectionOutbox::OwnLine> taken;
  record.orders = outbox.Take(taken);
  if (const std::optional<uint64_t> skipTo = record.orders.skipTo) {
    // What waited is dropped: the own lines taken so far and the log up to
    // skipTo; what came after the drop (taken now) still goes out.
    size_t dropped = 0;
    for (const ConnectionOutbox::OwnLine& line : record.own) dropped += line.bytes.size();
    dropped -= record.sentOfFirstOwn;
    record.own.clear();
    record.sentOfFirstOwn = 0;
    if (*skipTo > record.cursor.position) BroadcastLog::Advance(record.cursor, *skipTo - record.cursor.position);
    outbox.Sent(record.cursor.position, dropped);
  }
  for (ConnectionOutbox::OwnLine& line : taken) record.own.push_back(std::move(line));
}

ConnectionWriter::Turn ConnectionWriter::Flush(Record& record, uint64_t logEnd, Clock::time_point now) {
  ServerConnection& connection = *record.connection;
  const bool roomReady = std::exchange(record.roomReady, false);
  if (connection.Outbox().Changed()) TakeOrders(record);
  if (!connection.Open()) {
    End(record);
    return Turn::kGone;
  }
  if (record.orders.held || (record.waitingForRoom && !roomReady)) {
    return record.waitingForRoom ? Turn::kWaiting : Turn::kIdle;
  }

  const uint64_t until = record.orders.closeAt ? std::min(logEnd, *record.orders.closeAt) : logEnd;
  Offer offer;
  Gather(record, until, offer);
  if (offer.count == 0) {
    if (record.waitingForRoom) StopWaitingForRoom(record);
    return AfterAllOffered(record, until);
  }
  const ssize_t sent = SendThrough(connection.Through(), offer.parts, offer.count);
  if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
    End(record);  // broken or reset: it departs at once
    return Turn::kGone;
  }
  if (sent > 0) {
    record.lastSent = now;
    Account(record, static_cast<size_t>(sent), offer.logBytes);
  }
  if (sent == static_cast<ssize_t>(offer.bytes)) {
    // The socket took all it was offered: more next turn, if there is
    // more, from the turns, not from epoll.
    if (record.waitingForRoom) StopWaitingForRoom(record);
    return AfterAllOffered(record, until);
  }
  return WaitForRoom(record, sent > 0, now);
}

void ConnectionWriter::Gather(const Record& record, uint64_t until, Offer& offer) {
  // Everything owed in one call, in order, up to the share of one turn:
  // the log up to the next own line's place, then the own lines placed there.
  const uint64_t logStop = record.own.empty() ? until : std::min(until, record.own.front().at);
  if (record.cursor.position < logStop) {
    offer.count = BroadcastLog::Gather(record.cursor, logStop, offer.parts, kPartsPerSend, kBytesPerTurn);
    for (size_t i = 0; i < offer.count; ++i) offer.logBytes += offer.parts[i].iov_len;
  }
  offer.bytes = offer.logBytes;
  const uint64_t reached = record.cursor.position + offer.logBytes;
  size_t skip = record.sentOfFirstOwn;
  for (const ConnectionOutbox::OwnLine& line : record.own) {
    if (line.at > reached || offer.count == kPartsPerSend || offer.bytes >= kBytesPerTurn) break;
    iovec& part = offer.parts[offer.count++];
    part.iov_base = const_cast<char*>(line.bytes.data()) + skip;
    part.iov_len = line.bytes.size() - skip;
    offer.bytes += part.iov_len;
    skip = 0;
  }
}

void ConnectionWriter::Account(Record& record, size_t sent, size_t logBytes) {
  const size_t fromLog = std::min(sent, logBytes);
  if (fromLog > 0) BroadcastLog::Advance(record.cursor, fromLog);
  const size_t fromOwn = sent - fromLog;
  size_t left = fromOwn + record.sentOfFirstOwn;
  while (!record.own.empty() && left >= record.own.front().bytes.size()) {
    left -= record.own.front().bytes.size();
    record.own.pop_front();
  }
  record.sentOfFirstOwn = left;
  record.connection->Outbox().Sent(record.cursor.position, fromOwn);
}

ConnectionWriter::Turn ConnectionWriter::WaitForRoom(Record& record, bool tookSome, Clock::time_point now) {
  // The socket is full: epoll gives the connection its turn back when it
  // has room. The stall clock runs from the last byte it took, or from when
  // it first had to wait.
  if (tookSome || !record.waitingForRoom) MadeProgress(record, now);
  if (record.waitingForRoom) return Turn::kWaiting;
  epoll_event room{};
  room.events = EPOLLOUT;
  room.data.ptr = &record;
  if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, record.connection->Socket(), &room) != 0) {
    End(record);
    return Turn::kGone;
  }
  record.waitingForRoom = true;
  return Turn::kWaiting;
}

ConnectionWriter::Turn ConnectionWriter::AfterAllOffered(Record& record, uint64_t until) {
  if (record.cursor.position < until || !record.own.empty()) return Turn::kMore;
  if (!record.orders.closeAt || record.cursor.position < *record.orders.closeAt) return Turn::kIdle;
  record.connection->Close();  // everything went out
  return Turn::kGone;
}

void ConnectionWriter::End(Record& record) {
  ServerConnection& connection = *record.connection;
  if (connection.Open()) connection.Abort();
  if (record.waitingForRoom) StopWaitingForRoom(record);
}

void ConnectionWriter::StopWaitingForRoom(Record& record) {
  epoll_ctl(epollFd_, EPOLL_CTL_DEL, record.connection->Socket(), nullptr);
  record.waitingForRoom = false;
  record.connection->SetFullSince(0);
}

void ConnectionWriter::MadeProgress(Record& record, Clock::time_point now) {
  record.lastProgress = now;
  record.nextLook = now + kProgressLook;
  record.queued = QueuedBytes(record.connection->Socket());
  record.connection->SetFullSince(now.time_since_epoch().count());
}

int ConnectionWriter::KeepAlive(Clock::time_point now) {
  Clock::duration nextDue = Clock::duration::max();
  for (const std::unique_ptr<Record>& record : records_) {
    // Only a web guest's proxies and browser drop quiet connections.
    if (!record->connection->Web() || record->waitingForRoom) continue;
    const Clock::duration quiet = now - record->lastSent;
    if (quiet >= kKeepAliveAfter) {
      record->connection->Through().KeepAlive();
      record->lastSent = now;
      nextDue = std::min<Clock::duration>(nextDue, kKeepAliveAfter);
    } else {
      nextDue = std::min<Clock::duration>(nextDue, kKeepAliveAfter - quiet);
    }
  }
  if (nextDue == Clock::duration::max()) return -1;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(nextDue).count());
}

int ConnectionWriter::EndStalled(Clock::time_point now) {
  const auto limit = std::chrono::milliseconds(stallLimitMs_.load());
  Clock::duration nextDue = Clock::duration::max();
  for (const std::unique_ptr<Record>& record : records_) {
    if (!record->waitingForRoom) continue;
    if (now >= record->nextLook) {
      const int queued = QueuedBytes(record->connection->Socket());
      if (queued < record->queued) MadeProgress(*record, now);
      record->nextLook = now + kProgressLook;
    }
    const Clock::duration waited = now - record->lastProgress;
    if (waited >= limit) {
      // Its record goes in the next turn, which this ending makes sure of.
      record->connection->MarkEnding(Ending::kStall);
      End(*record);
      nextDue = Clock::duration::zero();
    } else {
      nextDue = std::min({nextDue, limit - waited, record->nextLook - now});
    }
  }
  if (nextDue == Clock::duration::max()) return -1;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(nextDue).count());
}

}  // namespace yoriba
