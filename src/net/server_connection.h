#pragma once

// One accepted connection of the listener. Its own thread reads from it and
// runs the connection's events; whatever is written to it waits in the
// broadcast log or its outbox until the listener's writer hands it to the
// transport, so no writer ever waits for this guest. It lives from the
// accept until both its thread has left the connection list and the writer
// has let go of it.
//
// Its life, one state that only moves on:
//
//   open -> stopped (its thread leaves its loop after the current read
//   step; lines are still sent) -> closed (shut down both ways, nothing
//   more is sent or read; the descriptor is closed at the release).
//
// A connection that is to close once what was written to it has gone out
// is stopped, and its outbox holds the place to close at.

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/address_limits.h"
#include "net/connection_outbox.h"
#include "net/peer_address.h"
#include "sync/thread_annotations.h"
#include "net/transport.h"
#include "protocol/line_reader.h"

namespace yoriba {

// Why the listener turned a connection away at its accept, or ended it
// later, on its own.
enum class Ending {
  kNone,
  kTooManyConnections,  // refused: its address has as many open as allowed
  kConnectingTooFast,   // refused: its address used up its connect rate
  kNoDescriptors,       // refused: the process has no descriptor or thread to spare
  kBanned,              // refused: its address is banned from the room
  kQueueLimit,          // ended: too much waited to be sent to it
  kStall,               // ended: its socket took nothing for the stall limit
  kLoginTimeout,        // ended: no first line within the login time
  kPlainRefused,        // refused: not TLS where only TLS is taken
  kHandshakeFlood,      // ended: its TLS handshake messages came too fast
};

class ServerConnection : public std::enable_shared_from_this<ServerConnection> {
 public:
  // pace: the input allowance shared with every connection of the same
  // address. A connection that has not sent a whole line by
  // loginDeadline (when given) is closed.
  ServerConnection(int fd, PeerAddress peer, std::shared_ptr<InputPace> pace,
                   std::optional<std::chrono::steady_clock::time_point> loginDeadline = std::nullopt);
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
  // drops what waits for it. Any thread, any number of times. The
  // descriptor itself is closed only when the connection is released, so no
  // other socket can take its number while a thread may still use it.
  void Close();
  bool Open() const { return state_.load() != State::kClosed; }

  // Ends a connection that cannot keep up: like Close, but its release
  // resets it, dropping what the system still holds for it, so that the
  // guest learns of the end at once instead of after reading megabytes at
  // its own pace, and the memory is given back at once too.
  void Abort();

  // Marks the thread to leave its loop once the current read step returns.
  // Does not close the connection; stopping twice does nothing more.
  void Stop() { MoveOnTo(State::kStopped); }
  bool Stopped() const { return state_.load() != State::kOpen; }

  // The address of the guest's end.
  const PeerAddress& Peer() const { return peer_; }
  // Why the listener ended it, if it did; the first reason given stays.
  Ending EndedBecause() const { return ending_.load(); }
  void MarkEnding(Ending why) {
    Ending none = Ending::kNone;
    ending_.compare_exchange_strong(none, why);
  }

  // The guest's own socket address, asked of the socket at the call; an
  // empty one (family AF_UNSPEC) when it cannot be told. For a guest
  // behind a trusted proxy, the address the proxy named.
  sockaddr_storage PeerSocketAddress() const;
  // A trusted proxy's connection is let in under the guest it names, once
  // its request has been read; until then it has no input pace. Own
  // thread, before the hold is let go.
  void Admit(const sockaddr_storage& guest, PeerAddress peer, std::shared_ptr<InputPace> pace);
  bool Admitted() const { return pace_ != nullptr; }
  // While TLS or the web is on, a new connection waits for its first bytes
  // to tell what it is; what is written to it meanwhile is held
  // (ConnectionOutbox::Hold).
  enum class FirstByte { kTls, kPlain, kHttp, kNone };
  // Waits for the first bytes until the first-line deadline; kNone when the
  // connection ended or the deadline passed. With tls, a first byte 0x16 is
  // TLS; with web, a blank within the first 8 bytes is an HTTP request
  // (web/first_bytes.h), whose bytes then wait in Request(); else a plain
  // guest, whose bytes read so far go to its line reader.
  FirstByte AwaitFirstBytes(bool tls, bool web);
  // An HTTP request's bytes read so far.
  const std::string& Request() const { return request_; }
  // Reads more of the request, at most up to limit bytes in all, within
  // the first-line deadline; false when it ended or the deadline passed.
  bool ReadRequest(size_t limit);
  // Sends bytes whole, waiting for the socket at most until deadline; false
  // when it could not. Before any transport only.
  bool SendWhole(std::string_view bytes, std::chrono::steady_clock::time_point deadline);
  // Puts a TLS session under every later read and write. Throws what
  // handshake throws.
  void Secure(const std::function<std::unique_ptr<Transport>(
                  int fd, std::optional<std::chrono::steady_clock::time_point> deadline)>& handshake);
  bool Encrypted() const { return transport_.load() != plain_.get() && !web_.load(); }
  // Makes it a web guest: its WebSocket under every later read and write.
  void UseWebSocket();
  bool Web() const { return web_.load(); }

  // The address of our own end, the local interface the guest reached,
  // asked of the socket at the call; empty when it cannot be told.
  std::string LocalAddress() const;

  // Sends line + CR LF if the socket takes it at once, and closes: for a
  // connection refused before anybody else could write to it.
  void CloseWithLine(std::string_view line);

  // The listener's and its writer's side.
  //
  // What is still to be sent to it beyond the broadcast log; its place in
  // the log is set before the connection is listed.
  ConnectionOutbox& Outbox() { return outbox_; }
  // What its bytes go through: the socket, or the TLS session or WebSocket
  // over it.
  Transport& Through() { return *transport_.load(); }
  // The socket, for waiting until it has room; bytes go through Through().
  int Socket() const { return fd_; }
  // The listener's writer that sends for it; set before the connection is
  // listed, never changed.
  size_t Writer() const { return writer_; }
  void SetWriter(size_t writer) { writer_ = writer; }
  // Since when (steady-clock nanoseconds) its socket has been full and has
  // taken nothing; 0 while it has room. Set by its writer.
  int64_t FullSince() const { return fullSince_.load(); }
  void SetFullSince(int64_t since) { fullSince_.store(since); }

 private:
  enum class State { kOpen, kStopped, kClosed };
  void MoveOnTo(State next) {
    State now = state_.load();
    while (now < next && !state_.compare_exchange_weak(now, next)) {
    }
  }

  // Waits for input until the login deadline; false when it passed.
  bool AwaitFirstLine();
  // Takes lines and bytes of the input pace, waiting as long as it asks;
  // false when the connection ended meanwhile.
  bool AwaitPace(size_t lines, size_t bytes);

  const int fd_;
  // Set at the accept; for a trusted proxy's connection set again by the
  // own thread, to the guest it names, before the hold is let go.
  PeerAddress peer_;
  sockaddr_storage forwarded_{};  // that guest's address; AF_UNSPEC for none
  size_t writer_ = 0;
  ConnectionOutbox outbox_;
  std::atomic<State> state_{State::kOpen};
  std::atomic<Ending> ending_{Ending::kNone};
  std::atomic<int64_t> fullSince_{0};

  // Only the own thread reads.
  LineReader reader_;
  std::shared_ptr<InputPace> pace_;  // nothing until admitted (a trusted proxy's connection)
  std::optional<std::chrono::steady_clock::time_point> loginDeadline_;  // cleared by the first line

  // The socket's own transport, and the TLS session or WebSocket that
  // replaces it: set once by the own thread before the hold is let go. Both
  // live as long as the connection, so that whoever read transport_ may go
  // on using it.
  const std::unique_ptr<Transport> plain_;
  std::unique_ptr<Transport> secured_;
  std::atomic<Transport*> transport_;
  std::atomic<bool> web_{false};
  std::string request_;  // only the own thread, before the hold is let go
};

}  // namespace yoriba
