#pragma once

// The listener's writer: one thread that hands every connection what it
// has not had yet of the broadcast log and of its own lines, all of it in
// one send call when the socket takes it, and waits with epoll for room in
// the sockets that are full. A
// connection whose socket takes nothing for the stall limit while bytes
// wait, or whose send fails, is closed and stopped, so its thread departs;
// nobody else ever waits for it.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "net/broadcast_log.h"
#include "net/server_connection.h"

namespace yoriba {

class ConnectionWriter {
 public:
  // Starts the thread; throws SocketError when it cannot.
  explicit ConnectionWriter(const BroadcastLog& log);
  ~ConnectionWriter();  // ends the thread and lets go of every connection
  ConnectionWriter(const ConnectionWriter&) = delete;
  ConnectionWriter& operator=(const ConnectionWriter&) = delete;

  void SetStallLimit(std::chrono::milliseconds limit) { stallLimitMs_.store(limit.count()); }

  // Takes a new connection (already started at a log position) to send to
  // until it is closed.
  void Add(std::shared_ptr<ServerConnection> connection);
  // Tells the writer that there is more to send, or a connection closed.
  // Never waits: it takes the writer's own short lock and, when the
  // thread sleeps, wakes it with an eventfd.
  void Notify();
  // Returns once the writer has finished a turn begun after the call, so
  // that it has let go of every connection closed before the call (and of
  // the log they held).
  void Settle();

 private:
  using Clock = std::chrono::steady_clock;

  void Run();
  // Sends what is due; false when the connection has ended.
  bool Flush(ServerConnection& connection, uint64_t logEnd, Clock::time_point now);
  void End(ServerConnection& connection);
  void StopWaitingForRoom(ServerConnection& connection);
  // Ends the connections that have taken nothing for the stall limit;
  // returns the milliseconds until the next one would be due (-1: none).
  int EndStalled(Clock::time_point now);
  void Wake();

  const BroadcastLog& log_;
  int epollFd_ = -1;
  int wakeFd_ = -1;
  std::atomic<long long> stallLimitMs_{5000};

  // The writer's lock: guards added_, notified_, sleeping_, stopping_ and
  // the turn counts.
  // Taken alone by the writer thread, and by Add and Notify under the
  // listener's connection-list lock; held only to hand things over.
  std::mutex lock_;
  std::vector<std::shared_ptr<ServerConnection>> added_;
  bool notified_ = false;
  bool sleeping_ = false;
  bool stopping_ = false;
  uint64_t turnsBegun_ = 0;
  uint64_t turnsDone_ = 0;
  std::condition_variable turnDone_;

  // The writer thread's own: every connection not yet ended, in the order
  // they were added.
  std::vector<std::shared_ptr<ServerConnection>> members_;

  std::thread thread_;  // last: starts once everything above is ready
};

}  // namespace yoriba
