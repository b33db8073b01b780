#pragma once

// One of the listener's writers: a thread that owns a fixed share of the
// connections and hands each what it is owed (the broadcast log from its
// place on, and its outbox's own lines where they belong) to its socket.
// It takes the connections in turns, one gathering send call per
// connection and turn of at most a fixed share of bytes, so that a
// connection that keeps getting lines cannot hold the others back, and
// waits with epoll for room in the sockets that are full. A connection
// whose socket takes nothing for the stall limit while bytes wait, or whose
// send fails, is closed and stopped, so its thread departs; nobody else
// ever waits for it.

#include <sys/types.h>
#include <sys/uio.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "net/broadcast_log.h"
#include "net/connection_outbox.h"
#include "net/server_connection.h"
#include "sync/thread_annotations.h"

namespace yoriba {

class ConnectionWriter {
 public:
  // Starts the thread; throws SocketError when it cannot.
  explicit ConnectionWriter(BroadcastLog& log);
  ~ConnectionWriter();  // ends the thread and lets go of every connection
  ConnectionWriter(const ConnectionWriter&) = delete;
  ConnectionWriter& operator=(const ConnectionWriter&) = delete;

  static constexpr std::chrono::milliseconds kDefaultStallLimit{5000};
  void SetStallLimit(std::chrono::milliseconds limit) { stallLimitMs_.store(limit.count()); }

  // Takes a connection for life, to be sent the log from cursor on.
  void Adopt(std::shared_ptr<ServerConnection> connection, BroadcastLog::Cursor cursor) EXCLUDES(lock_);

  // Something was written: the log grew, or an outbox of ours changed.
  // Never waits: it takes the writer's own short lock and, when the thread
  // sleeps, wakes it with an eventfd.
  void Tell() EXCLUDES(lock_);

 private:
  using Clock = std::chrono::steady_clock;
  // Pieces handed to one send call at most (the system's limit is 1024): a
  // stretch of one block of the log, or one own line.
  static constexpr size_t kPartsPerSend = 256;

  // The writer's own record of one of its connections.
  struct Record {
    std::shared_ptr<ServerConnection> connection;
    BroadcastLog::Cursor cursor;
    std::deque<ConnectionOutbox::OwnLine> own;  // taken from the outbox, in order
    size_t sentOfFirstOwn = 0;
    ConnectionOutbox::Orders orders;
    bool waitingForRoom = false;  // its socket was full; epoll watches it
    bool roomReady = false;       // epoll found room since
    Clock::time_point lastProgress{};
    Clock::time_point lastSent = Clock::now();  // for the keep-alive of a transport
    int queued = 0;  // bytes its socket held unacknowledged at lastProgress
    Clock::time_point nextLook{};  // when to look at that again
  };
  enum class Turn { kIdle, kMore, kWaiting, kGone };

  void Run() EXCLUDES(lock_);
  // What one send call offers a connection: pieces of the log, then own lines.
  struct Offer {
    iovec parts[kPartsPerSend];
    size_t count = 0;
    size_t logBytes = 0;  // of the log, at the front
    size_t bytes = 0;     // in all
  };

  // One turn of a connection: takes its orders, gathers what is owed up to
  // the log's end, sends it and accounts for what the socket took; what
  // comes of it.
  Turn Flush(Record& record, uint64_t logEnd, Clock::time_point now);
  // Follows the outbox's orders and takes its own lines.
  void TakeOrders(Record& record);
  void Gather(const Record& record, uint64_t until, Offer& offer);
  // The socket took sent bytes of an offer whose first logBytes were the log's.
  void Account(Record& record, size_t sent, size_t logBytes);
  // The socket is full: epoll watches it, the stall clock runs.
  Turn WaitForRoom(Record& record, bool tookSome, Clock::time_point now);
  // Once the socket took everything offered: more to send, nothing, or
  // (closing and all sent) the connection closed.
  Turn AfterAllOffered(Record& record, uint64_t until);
  void End(Record& record);
  void StopWaitingForRoom(Record& record);
  // Its full socket took bytes (or first had to wait) at now.
  void MadeProgress(Record& record, Clock::time_point now);
  // Ends the connections that have taken nothing for the stall limit;
  // returns the milliseconds until the next one would be due (-1: none).
  // What a guest took is what its socket's queue lost: epoll says a full
  // socket has room only once a good part of it drained, and a slow but
  // steady reader takes its bytes long before that.
  int EndStalled(Clock::time_point now);
  // Lets the transports of connections sent nothing for a while keep them
  // alive; returns the milliseconds until the next is due (-1: none).
  int KeepAlive(Clock::time_point now);
  void Wake();

  BroadcastLog& log_;
  int epollFd_ = -1;
  int wakeFd_ = -1;
  std::atomic<long long> stallLimitMs_{kDefaultStallLimit.count()};

  // The writer's lock: guards what is handed over. Taken alone by the
  // writer thread, and under the listener's connection-list lock by the
  // writing callers; held only to hand over, nothing is taken under it.
  Mutex lock_;
  std::vector<std::unique_ptr<Record>> adopted_ GUARDED_BY(lock_);
  bool told_ GUARDED_BY(lock_) = false;
  bool sleeping_ GUARDED_BY(lock_) = false;
  bool stopping_ GUARDED_BY(lock_) = false;

  // The writer thread's own.
  std::vector<std::unique_ptr<Record>> records_;

  std::thread thread_;  // last: starts once everything above is ready
};

}  // namespace yoriba
