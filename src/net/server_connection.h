#pragma once

// One accepted connection of the listener. Its own thread reads from it and
// runs the connection's events; whatever is written to it waits in its
// outgoing queue until the listener's writer hands it to the socket, so no
// writer ever waits for this guest. It lives from the accept until both its
// thread has left the connection list and the writer has let go of it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <sys/uio.h>

#include "net/broadcast_log.h"
#include "net/line_pacer.h"
#include "protocol/line_reader.h"

namespace yoriba {

class ServerConnection : public std::enable_shared_from_this<ServerConnection> {
 public:
  // One line as it goes out, CR LF included. A line written to every
  // connection is made once and shared by all their queues.
  using OutgoingLine = std::shared_ptr<const std::string>;

  ServerConnection(int fd, LinePacer pacer);
  ~ServerConnection();  // closes the descriptor
  ServerConnection(const ServerConnection&) = delete;
  ServerConnection& operator=(const ServerConnection&) = delete;

  // Waits as long as it takes for the next line (LF ends it, one CR before
  // the LF is dropped, at most kMaxLineLength bytes before the LF), and no
  // sooner than the input rate allows; meanwhile later lines stay in the
  // socket. False when the connection was closed, broke or sent a line over
  // the limit. Only the connection's own thread reads.
  bool ReadLine(std::string& line);

  // Shuts the connection down both ways, which ends a read in progress, and
  // drops what is queued for it. Any thread, any number of times. The
  // descriptor itself is closed only when the connection is released, so no
  // other socket can take its number while a thread may still use it.
  void Close();
  bool Open() const { return open_.load(); }

  // Ends a connection that cannot keep up: like Close, but its release
  // resets it, dropping what the system still holds for it, so that the
  // guest learns of the end at once instead of after reading megabytes at
  // its own pace, and the memory is given back at once too.
  void Abort();

  // Marks the thread to leave its loop once the current read step returns.
  // Does not close the connection; stopping twice does nothing more.
  void Stop() { stopped_.store(true); }
  bool Stopped() const { return stopped_.load(); }

  // The address of our own end, the local interface the guest reached,
  // asked of the socket at the call; empty when it cannot be told.
  std::string LocalAddress() const;

 private:
  friend class TcpServer;         // queues lines
  friend class ConnectionWriter;  // sends them

  // A line for this connection alone, due once the broadcast log has been
  // sent up to position.
  struct OwnLine {
    uint64_t position;
    OutgoingLine line;
  };

  // Under the connection-list lock, before the connection joins the list:
  // broadcasts from position on are this connection's.
  void StartAt(std::shared_ptr<BroadcastLog::Block> block, uint64_t position);
  // Bytes waiting for this connection once the log reaches logEnd.
  size_t QueuedBytes(uint64_t logEnd) const {
    return static_cast<size_t>(logEnd - logSent_.load(std::memory_order_relaxed)) + ownBytes_.load();
  }
  // Under the connection-list lock: queues a line due at log position.
  void QueueOwn(OutgoingLine line, uint64_t position);
  // Moves the queued own lines behind those the writer holds already.
  void TakeQueued();
  // Points parts at what is due, up to logEnd of the log, in order; gives
  // the number of parts used (0: nothing is due).
  size_t Gather(iovec* parts, size_t maxParts, uint64_t logEnd) const;
  // Marks bytes as sent: stretches of the log and own lines, in order.
  void Sent(size_t bytes, uint64_t logEnd);
  // Lets go of every waiting line (closed or ended connection).
  void DropQueue();

  const int fd_;
  std::atomic<bool> open_{true};
  std::atomic<bool> stopped_{false};

  // Only the own thread reads.
  LineReader reader_;
  LinePacer pacer_;

  // The queue lock: guards queued_. Taken after the listener's
  // connection-list lock by the writing callers, alone by the writer;
  // nothing else is locked while it is held.
  std::mutex queueLock_;
  std::deque<OwnLine> queued_;  // own lines not yet taken by the writer, in order
  // Whether queued_ may hold lines: lets the writer skip the lock on every
  // turn for connections that have none.
  std::atomic<bool> ownQueued_{false};
  // Bytes of own lines not yet sent; with the unsent part of the log they
  // count against the send-queue limit.
  std::atomic<size_t> ownBytes_{0};
  // How far the log has been sent; written by the writer only.
  std::atomic<uint64_t> logSent_{0};

  // The writer's own: the block holding the log position logSent_ (it
  // keeps the log from there on alive), the own lines being sent and how
  // much of the first one went out, and whether it waits for room in the
  // socket or the socket just reported room.
  std::shared_ptr<BroadcastLog::Block> block_;
  std::deque<OwnLine> sending_;
  size_t sentOfFirst_ = 0;
  bool waitingForRoom_ = false;
  bool hasRoom_ = false;
  std::chrono::steady_clock::time_point lastProgress_{};
};

}  // namespace yoriba
