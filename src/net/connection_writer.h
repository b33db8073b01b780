#pragma once

// One of the listener's writers: a thread that hands the queued bytes of
// its share of the connections to their sockets, taking the connections in
// turns, one gathering send call per connection and turn of at most a
// fixed share of bytes, so that a connection that keeps getting lines
// cannot hold the others back. It waits with epoll for room in the sockets
// that are full. A connection whose socket takes nothing for the stall
// limit while bytes wait, or whose send fails, is closed and stopped, so
// its thread departs; nobody else ever waits for it.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

#include "net/server_connection.h"
#include "net/thread_annotations.h"

namespace yoriba {

class ConnectionWriter {
 public:
  ConnectionWriter();  // starts the thread; throws SocketError when it cannot
  ~ConnectionWriter();  // ends the thread and lets go of every connection
  ConnectionWriter(const ConnectionWriter&) = delete;
  ConnectionWriter& operator=(const ConnectionWriter&) = delete;

  void SetStallLimit(std::chrono::milliseconds limit) { stallLimitMs_.store(limit.count()); }

  // Takes connections whose queue has just become non-empty (Enqueue gave
  // kFirst) and empties the given list. Never waits: it takes the writer's
  // own short lock and, when the thread sleeps, wakes it with an eventfd.
  void Schedule(std::vector<std::shared_ptr<ServerConnection>>& connections) EXCLUDES(lock_);

 private:
  using Clock = std::chrono::steady_clock;

  void Run();
  // One send of what is queued; true when more waits and the socket has
  // room for it: the connection then takes its next turn.
  bool Flush(const std::shared_ptr<ServerConnection>& connection, Clock::time_point now);
  void End(ServerConnection& connection);
  void StopWaitingForRoom(ServerConnection& connection);
  // Ends the connections that have taken nothing for the stall limit;
  // returns the milliseconds until the next one would be due (-1: none).
  int EndStalled(Clock::time_point now);
  void Wake();

  int epollFd_ = -1;
  int wakeFd_ = -1;
  std::atomic<long long> stallLimitMs_{5000};

  // The writer's lock: guards scheduled_, sleeping_ and stopping_. Taken
  // alone by the writer thread, and by Schedule under the listener's
  // connection-list lock; held only to hand the lists over.
  Mutex lock_;
  std::vector<std::shared_ptr<ServerConnection>> scheduled_ GUARDED_BY(lock_);
  bool sleeping_ GUARDED_BY(lock_) = false;
  bool stopping_ GUARDED_BY(lock_) = false;

  // The writer thread's own: connections whose socket was full, watched by
  // epoll until a send finds room for all it offers. Only a connection that
  // epoll found with room is both here and in the list of turns.
  std::unordered_map<ServerConnection*, std::shared_ptr<ServerConnection>> waiting_;

  std::thread thread_;  // last: starts once everything above is ready
};

}  // namespace yoriba
