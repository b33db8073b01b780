#pragma once

// One accepted connection of the listener. Its own thread reads from it and
// runs the connection's events; whatever is written to it waits in its
// outgoing queue until the listener's writer hands it to the socket, so no
// writer ever waits for this guest. It lives from the accept until both its
// thread has left the connection list and the writer has let go of it.

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/address_limits.h"
#include "net/peer_address.h"
#include "net/thread_annotations.h"
#include "net/transport.h"
#include "protocol/line_reader.h"

namespace yoriba {

// Why the listener turned a connection away at its accept, or ended it
// later, on its own.
enum class Ending {
  kNone,
  kTooManyConnections,  // refused: its address has as many open as allowed
  kConnectingTooFast,   // refused: its address used up its connect rate
  kNoDescriptors,       // refused: the process has no descriptor left
  kBanned,              // refused: its address is banned from the room
  kQueueLimit,          // ended: too much waited to be sent to it
  kStall,               // ended: its socket took nothing for the stall limit
  kLoginTimeout,        // ended: no first line within the login time
  kPlainRefused,        // refused: not TLS where only TLS is taken
};

class ServerConnection : public std::enable_shared_from_this<ServerConnection> {
 public:
  // One line as it goes out, CR LF included. A line written to every
  // connection is made once and shared by all their queues.
  using OutgoingLine = std::shared_ptr<const std::string>;

  // pace: the input allowance shared with every connection of the same
  // address. A connection that has not sent a whole line by
  // firstLineDeadline (when given) is closed.
  ServerConnection(int fd, PeerAddress peer, std::shared_ptr<InputPace> pace,
                   std::optional<std::chrono::steady_clock::time_point> firstLineDeadline = std::nullopt);
  ~ServerConnection();  // closes the descriptor
  ServerConnection(const ServerConnection&) = delete;
  ServerConnection& operator=(const ServerConnection&) = delete;

  // Waits as long as it takes for the next line (LF ends it, one CR before
  // the LF is dropped, at most kMaxLineLength bytes before the LF), and no
  // sooner than the input rate allows; meanwhile later lines stay in the
  // socket. False when the connection was closed, broke, sent a line over
  // the limit or missed its first-line deadline. Only the connection's own
  // thread reads.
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

  // Ends the connection after the lines already queued: it takes no more,
  // its thread leaves its loop once the current read step returns, and the
  // connection is closed as soon as its last queued byte has gone to the
  // socket (at once when nothing waits). Any thread.
  void CloseWhenSent();

  // Marks the thread to leave its loop once the current read step returns.
  // Does not close the connection; stopping twice does nothing more.
  void Stop() { stopped_.store(true); }
  bool Stopped() const { return stopped_.load(); }

  // The address of the guest's end.
  const PeerAddress& Peer() const { return peer_; }
  // Why the listener ended it, if it did; the first reason given stays.
  Ending EndedBecause() const { return ending_.load(); }
  void MarkEnding(Ending why) {
    Ending none = Ending::kNone;
    ending_.compare_exchange_strong(none, why);
  }

  // The guest's own socket address, asked of the socket at the call; an
  // empty one (family AF_UNSPEC) when it cannot be told.
  sockaddr_storage PeerSocketAddress() const;
  // While TLS is on, a new connection is held: what is written to it waits
  // in its queue, unsent, until its first byte tells whether it speaks TLS.
  // Hold before it is listed; the own thread alone does the rest.
  void Hold();
  enum class FirstByte { kTls, kPlain, kNone };
  // Waits for the first byte until the first-line deadline; kNone when the
  // connection ended or the deadline passed.
  FirstByte AwaitFirstByte();
  // Puts a TLS session under every later read and write, and lets go of
  // the hold. Throws what handshake throws.
  void Secure(const std::function<std::unique_ptr<Transport>(
                  int fd, std::optional<std::chrono::steady_clock::time_point> deadline)>& handshake);
  // Lets go of the hold: true when lines wait and the writer must be told.
  // With dropHeld, what waited is dropped instead.
  [[nodiscard]] bool Unhold(bool dropHeld);
  bool Encrypted() const { return encrypted_.load(); }

  // The address of our own end, the local interface the guest reached,
  // asked of the socket at the call; empty when it cannot be told.
  std::string LocalAddress() const;

 private:
  friend class TcpServer;         // queues lines
  friend class ConnectionWriter;  // sends them

  enum class Queued {
    kAppended,      // the writer already knows of bytes waiting here
    kFirst,         // the queue was empty: the writer must be told
    kOverLimit,     // appending would pass the limit; nothing was appended
    kClosed,        // the connection is closed; nothing was appended
  };
  // Appends the line unless the bytes waiting would then exceed limit.
  Queued Enqueue(const OutgoingLine& line, size_t limit);
  // Moves the queued lines behind whatever of sending_ is still unsent.
  void TakeQueued();
  // Marks bytes of sending_ as sent and lets go of the lines sent whole.
  void Sent(size_t bytes);
  bool AllSent() const { return sending_.empty(); }
  // After sending_ went out whole: true when more was queued meanwhile,
  // else the writer forgets the connection until the next Enqueue (or,
  // after CloseWhenSent, closes it).
  bool MoreQueued();
  // Lets go of every waiting line (closed or ended connection).
  void DropQueue();

  // Waits for input until the first-line deadline; false when it passed.
  bool AwaitFirstLine();

  const int fd_;
  const PeerAddress peer_;
  // The listener's writer that sends for it; set before the connection is
  // listed, never changed.
  size_t writer_ = 0;
  std::atomic<bool> open_{true};
  std::atomic<bool> stopped_{false};
  std::atomic<Ending> ending_{Ending::kNone};
  std::atomic<bool> encrypted_{false};

  // Only the own thread reads.
  LineReader reader_;
  const std::shared_ptr<InputPace> pace_;
  std::optional<std::chrono::steady_clock::time_point> firstLineDeadline_;  // cleared by the first line

  // The queue lock: guards queued_, queuedBytes_, scheduled_ and
  // closeWhenSent_. Taken after the listener's connection-list lock by the
  // writing callers, alone by the writer; nothing else is locked while it
  // is held.
  Mutex queueLock_;
  std::deque<OutgoingLine> queued_ GUARDED_BY(queueLock_);  // lines not yet taken by the writer, in order
  size_t queuedBytes_ GUARDED_BY(queueLock_) = 0;
  bool scheduled_ GUARDED_BY(queueLock_) = false;      // the writer holds this connection for sending
  bool held_ GUARDED_BY(queueLock_) = false;           // queued lines wait for the first byte (Hold)
  bool closeWhenSent_ GUARDED_BY(queueLock_) = false;  // takes no more lines; closed once the writer lets go
  // Set by the own thread under the queue lock before the hold is let go;
  // used by the own thread, the writer and Close.
  std::unique_ptr<Transport> transport_;
  // Bytes the writer took and has not sent yet; with queuedBytes_ they
  // count against the send-queue limit.
  std::atomic<size_t> taken_{0};

  // The writer's own: the lines being sent, how much of the first one went
  // out already, the bytes still to send, and whether it waits for room in
  // the socket.
  std::deque<OutgoingLine> sending_;
  size_t sentOfFirst_ = 0;
  size_t unsent_ = 0;
  bool waitingForRoom_ = false;
  std::chrono::steady_clock::time_point lastProgress_{};
};

}  // namespace yoriba
