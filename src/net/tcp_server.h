#pragma once

// The listener: one socket on every local address (IPv6 that takes IPv4
// guests too, or IPv4 alone on a machine without IPv6) or on one given
// address, an accepting thread, one thread per accepted connection that
// runs its events
//
//   accept (joins the connection list) -> connect (makes the connection's
//   session) -> Execute, again and again until the connection is stopped ->
//   Disconnect -> leaves the list -> connection closed and released,
//
// and writer threads, one per core, each sending what is owed to a fixed
// share of the connections (a connection keeps its writer for life).
//
// A connect that throws or makes no session ends the connection (no
// Execute, no Disconnect) once the lines written to it have gone out. An
// error thrown by Execute closes the connection. After every read step a
// connection that is no longer open stops.
//
// Writing a line to all appends it once to the broadcast log, where each
// connection keeps its place; a line to one connection goes to its outbox,
// placed after the log's end. Both happen under the connection-list lock,
// so lines never interleave and every connection receives the lines written
// to all in one and the same order. No socket write, and no wait for one,
// happens under that lock.
//
// Each address is held to the limits of AddressLimits, and a banned one is not
// let in at all: a connection refused gets one line and is closed at its
// accept, without a thread, a connect event or a place in the list.

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "net/address_limits.h"
#include "net/broadcast_log.h"
#include "net/connection_writer.h"
#include "net/peer_address.h"
#include "net/room_input.h"
#include "net/room_limits.h"
#include "net/server_connection.h"
#include "net/socket_error.h"
#include "sync/thread_annotations.h"
#include "net/transport.h"
#include "web/web_door.h"

namespace yoriba {

// What one connection's thread does after its connect event: made by the
// connect event, used and destroyed on that thread only.
class ConnectionSession {
 public:
  virtual ~ConnectionSession() = default;
  virtual void Execute() = 0;  // one read step
  virtual void Disconnect() = 0;
};

class TcpServer {
 public:
  // The connect event: makes the session of a new connection; nothing to
  // turn the connection away, or throws.
  using Connect = std::function<std::unique_ptr<ConnectionSession>(ServerConnection&)>;

  // What the listener tells its owner; both are called without any of the
  // listener's locks held and must not wait.
  struct Events {
    // The line (without CR LF) that a connection refused at its accept
    // receives before it is closed; nothing sends no line.
    std::function<std::string(Ending why)> refusalLine;
    // The listener refused or ended a connection on its own: on the
    // accepting thread for a refusal at the accept (for the limits, at
    // most once a minute per address), on the connection's thread for a
    // refusal after its first bytes and for an ending (each time).
    std::function<void(const PeerAddress& peer, Ending why)> report;
    // Asked on the accepting thread before the per-address limits: true
    // refuses the newcomer with Ending::kBanned. It reports such refusals
    // itself; must not wait.
    std::function<bool(const sockaddr_storage& peer)> banned;
    // The sentence (UTF-8) of a refusal, for a web guest's refusal page.
    std::function<std::string(Ending why)> refusalSentence;
  };

  // Serves a TLS handshake on an accepted socket until the deadline (none:
  // as long as the guest takes) and gives the session; throws on failure.
  using SecureHandshake = std::function<std::unique_ptr<Transport>(
      int fd, std::optional<std::chrono::steady_clock::time_point> deadline)>;

  // Every connection is held to limits: a connection further behind than
  // its send-queue limit (looked at whenever 64 KiB more were written to
  // all), or stalled for the stall limit, is closed and stopped; one that
  // sends no whole line within the login timeout is closed. Each address is
  // held to the rest (AddressLimits).
  explicit TcpServer(Connect connect, Events events = {}, const RoomLimits& limits = QueueLimitsOnly());
  // The room's send-queue and stall limits, no login timeout and no limit
  // per address.
  static RoomLimits QueueLimitsOnly() {
    RoomLimits limits = RoomLimits().WithoutAddressLimits();
    limits.loginTimeout = std::chrono::milliseconds::zero();
    return limits;
  }
  // Switches off; when connections outlive the stop, waits for them, since
  // their threads still use this object.
  ~TcpServer();
  TcpServer(const TcpServer&) = delete;
  TcpServer& operator=(const TcpServer&) = delete;

  // The port the next switch-on listens on; 0 lets the system pick one.
  void SetPort(int32_t port) { port_ = port; }
  int32_t Port() const { return port_; }
  // The one local address the next switch-on listens on, IPv4 or IPv6
  // literal; empty (the default) for every address of both families.
  // Set on the thread that switches the listener.
  void SetListenAddress(std::string address) { listenAddress_ = std::move(address); }
  const std::string& ListenAddress() const { return listenAddress_; }

  // Binds, listens (the system's longest backlog) and starts accepting,
  // at most as many connections at once as the process has descriptors
  // and threads for (ConnectionCeiling); newcomers past that are refused
  // like those that find no descriptor. On failure throws
  // SocketError and stays inactive; a port held by another listener gives
  // "Could not bind socket. Address and port are already in use.", and a
  // listen address that is no address says so.
  // Nothing happens while active.
  void SwitchOn() EXCLUDES(connectionsLock_, addressLock_);

  // The stop procedure: stops accepting, closes every listed connection
  // (dropping what waits for it), then waits for the connection list to
  // empty, at most the stop timeout (RoomLimits). If it does not, throws
  // SocketError("Terminate Thread Timeout") and stays active without
  // accepting; switching off again repeats the stop. Nothing happens while
  // inactive.
  //
  // With a last line, every listed connection is first sent it (after
  // everything written to it before) and closed once it has gone out;
  // those it has not reached within kLastLineTime (or the stop timeout,
  // if shorter) are closed as above.
  void SwitchOff(std::string_view lastLine = {}) EXCLUDES(connectionsLock_, addressLock_);

  // True from a successful switch-on until a stop procedure completes.
  bool Active() const { return active_.load(); }
  // The port actually listened on by the last switch-on.
  uint16_t BoundPort() const { return boundPort_.load(); }

  // TLS for connections accepted from the next switch-on: each is held
  // until its first byte; a TLS handshake is served with handshake, any
  // other byte starts a plain connection, or with refusePlain gets the
  // refusal line (Ending::kPlainRefused) and is closed. No handshake (the
  // default): every connection is plain, as it always was. Set while
  // inactive.
  void SetSecure(SecureHandshake handshake, bool refusePlain) {
    secure_ = std::move(handshake);
    refusePlain_ = refusePlain;
  }

  // Web guests for connections accepted from the next switch-on: each is
  // held until its first bytes say what it is (net/server_connection.h);
  // an HTTP request is answered by door, once, and then closed, unless it
  // is a WebSocket upgrade, which makes it a guest like any other. With
  // refusePlain web guests are refused too. nullptr (the default): no web.
  // Set while inactive.
  //
  // A connection from an address that trustedProxy accepts (nullptr: none)
  // skips the checks at its accept; once its request is read, the ban, the
  // limits per address and the guest's address are those of the last entry
  // of its X-Forwarded-For (its own when it sends none). A guest refused
  // then is told in its own form: a page request gets a page with the
  // refusal's sentence, an upgrade the refusal line and a close frame.
  void SetWeb(std::shared_ptr<const WebDoor> door, std::function<bool(const sockaddr_storage&)> trustedProxy = {}) {
    web_ = std::move(door);
    trustedProxy_ = std::move(trustedProxy);
  }

  // Writes text + CR LF to one connection, after every line written to all
  // before; throws SocketError (broken pipe) when the connection is already
  // closed. A connection that would then be further behind than the limit
  // is closed and stopped instead.
  void WriteLine(ServerConnection& connection, std::string_view text) EXCLUDES(connectionsLock_);

  // Writes text + CR LF to every listed connection, in one order for all.
  // A connection further behind than the limit is closed and stopped, so it
  // departs at once; the others still get the line.
  void WriteLineToAll(std::string_view text) EXCLUDES(connectionsLock_);

  // Writes text + CR LF to one connection as its last line, as WriteLine
  // and CloseWhenSent in one step: nothing written to all after it reaches
  // the connection. Nothing when it is closed already.
  void WriteLastLine(ServerConnection& connection, std::string_view text) EXCLUDES(connectionsLock_);

  // Ends the connection after the lines already written to it: it takes no
  // more, its thread leaves its loop once the current read step returns,
  // and the connection is closed as soon as its last byte has gone to the
  // socket (at once when nothing waits). Any thread.
  void CloseWhenSent(ServerConnection& connection) EXCLUDES(connectionsLock_);

  size_t ConnectionCount() const EXCLUDES(connectionsLock_);

 private:
  static void* ConnectionThreadMain(void* start);

  void AcceptLoop() EXCLUDES(connectionsLock_, addressLock_);
  void StartConnection(int fd, const PeerAddress& peer, std::shared_ptr<InputPace> pace)
      EXCLUDES(connectionsLock_, addressLock_);
  // Sends the refusal line without waiting and closes fd.
  void Refuse(int fd, Ending why);
  // The same for a connection already made but given to no thread or writer.
  void RefuseListed(ServerConnection& connection, Ending why) EXCLUDES(connectionsLock_, addressLock_);
  // Out of descriptors: answers one waiting newcomer with the spare one;
  // false when nobody could be answered.
  bool RefuseWithSpareDescriptor();
  void RunConnection(ServerConnection& connection) EXCLUDES(connectionsLock_, addressLock_);
  // Its first bytes taken and its connect event run: nothing when it ended
  // on the way.
  std::unique_ptr<ConnectionSession> StartSession(ServerConnection& connection)
      EXCLUDES(connectionsLock_, addressLock_);
  // For a web request: answers it; true when it became a web guest.
  // refusal: set when it became a web guest that is to be refused.
  bool TakeWebRequest(ServerConnection& connection, std::optional<Ending>& refusal)
      EXCLUDES(connectionsLock_, addressLock_);
  // Lets a trusted proxy's connection in under the guest at address; the
  // ending that refuses it, if any.
  std::optional<Ending> AdmitForwarded(ServerConnection& connection, const sockaddr_storage& address)
      EXCLUDES(addressLock_);
  // For a held connection: false when it ended before its connect event.
  bool TakeFirstByte(ServerConnection& connection) EXCLUDES(connectionsLock_, addressLock_);
  void Release(const std::shared_ptr<ServerConnection>& connection) EXCLUDES(connectionsLock_, addressLock_);
  void StopAccepting();
  // The last line of SwitchOff: sent to all, each connection closed after it.
  void SayLastLine(std::string_view line) EXCLUDES(connectionsLock_);
  // The connection closes once what the log holds now has gone out to it.
  void CloseAtLogEnd(ServerConnection& connection) REQUIRES(connectionsLock_);
  static constexpr std::chrono::milliseconds kLastLineTime{1000};
  void JoinFinishedThreads() EXCLUDES(connectionsLock_, addressLock_);
  void EndTooFarBehind(ServerConnection& connection) REQUIRES(connectionsLock_);
  // The send-queue limit counts against a receiver's own slowness: the
  // limit itself once its socket has been full and taken nothing for
  // kNotDraining, and kBehindWritersFactor times it while it has room or
  // drains, when it is behind because the writers are.
  static constexpr std::chrono::milliseconds kNotDraining{1000};
  static constexpr size_t kBehindWritersFactor = 4;
  size_t QueueLimitOf(const ServerConnection& connection, std::chrono::steady_clock::time_point now) const;
  // The most bytes a connection whose socket has room is owed: how far the
  // writers are behind.
  uint64_t WritersBehind() const EXCLUDES(connectionsLock_);

  const Connect connect_;
  std::atomic<int32_t> port_{0};
  std::atomic<bool> active_{false};
  std::atomic<uint16_t> boundPort_{0};
  const size_t sendQueueLimit_;
  const std::chrono::milliseconds loginTimeout_;
  const std::chrono::milliseconds stopTimeout_;
  const Events events_;
  // Set while inactive; read by the accepting and connection threads.
  SecureHandshake secure_;
  bool refusePlain_ = false;
  std::shared_ptr<const WebDoor> web_;
  std::function<bool(const sockaddr_storage&)> trustedProxy_;

  // The address lock: guards addresses_. Taken by the accepting thread and
  // by a connection's thread as it is released, never with the
  // connection-list lock; an address's input-pace lock is taken under it
  // (forgetting an address asks whether its allowance has grown back).
  Mutex addressLock_;
  AddressLimits addresses_ GUARDED_BY(addressLock_);
  // The room's input budget, shared by the addresses' paces.
  const std::shared_ptr<RoomInput> roomInput_;

  // Listen address, listening socket and accepting thread: used by the
  // switching thread only, and by the accepting thread while it runs.
  std::string listenAddress_;
  int listenFd_ = -1;
  // Kept open so that a newcomer can still be answered when the process
  // has no other descriptor left.
  int spareFd_ = -1;
  size_t connectionCeiling_ = SIZE_MAX;
  std::atomic<bool> accepting_{false};
  std::thread acceptThread_;

  // The connection-list lock. Guards connections_ (the live connections in
  // the order of their accept), finished_ (threads that left the list and
  // wait to be joined) and nextWriter_, and orders every line written.
  // Rank: taken under the room's roster-send and board locks, never with
  // the room's roster lock or the address lock. Under it the log's append
  // lock, an outbox's lock, a writer's lock and a TLS session's lock are
  // taken, one at a time: the log is appended to, an outbox written, a
  // connection closed or stopped, a writer told. No line is written to a
  // socket under it; a TLS session's goodbye may be, since a closing
  // connection says it where the socket takes it at once.
  mutable Mutex connectionsLock_;
  CondVar connectionLeft_;
  std::vector<std::shared_ptr<ServerConnection>> connections_ GUARDED_BY(connectionsLock_);
  std::vector<pthread_t> finished_ GUARDED_BY(connectionsLock_);
  size_t nextWriter_ GUARDED_BY(connectionsLock_) = 0;  // of the next accepted connection

  // The lines written to all, appended under the connection-list lock.
  BroadcastLog log_;

  // Declared last so that they go first: connections they still hold are
  // released before the rest of the server. Fixed from construction on.
  std::vector<std::unique_ptr<ConnectionWriter>> writers_;
};

}  // namespace yoriba
