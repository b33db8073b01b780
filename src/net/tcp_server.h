#pragma once

// The listener: one IPv4 socket on every local interface, an accepting
// thread, and one thread per accepted connection that runs the events
//
//   accept (joins the connection list) -> onConnect -> onExecute, again and
//   again until the thread is stopped -> onDisconnect -> leaves the list ->
//   connection closed and released.
//
// An error thrown by onConnect ends the thread at once (no onExecute, no
// onDisconnect). An error thrown by onExecute closes the connection. After
// every read step a thread whose connection is no longer open stops.
//
// Every write to a connection happens under the connection-list lock, so
// lines never interleave and every connection receives the broadcasts in
// the same order.

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "net/server_connection.h"
#include "net/socket_error.h"

namespace yoriba {

class TcpServer {
 public:
  using Event = std::function<void(ServerConnection&)>;
  struct Events {
    Event onConnect;
    Event onExecute;  // one read step
    Event onDisconnect;
  };

  static constexpr std::chrono::milliseconds kDefaultWriteTimeout{5000};

  explicit TcpServer(Events events);
  // Switches off; when connections outlive the stop, waits for them, since
  // their threads still use this object.
  ~TcpServer();
  TcpServer(const TcpServer&) = delete;
  TcpServer& operator=(const TcpServer&) = delete;

  // The port the next switch-on listens on; 0 lets the system pick one.
  void SetPort(int32_t port) { port_ = port; }
  int32_t Port() const { return port_; }

  // Binds, listens (backlog 15) and starts accepting. On failure throws
  // SocketError and stays inactive; a port held by another listener gives
  // "Could not bind socket. Address and port are already in use.".
  // Nothing happens while active.
  void SwitchOn();

  // The stop procedure: stops accepting, shuts every listed connection down,
  // then looks every 250 ms, at most 20 times, whether the connection list
  // has emptied. If not, throws SocketError("Terminate Thread Timeout") and
  // stays active without accepting; switching off again repeats the stop.
  // Nothing happens while inactive.
  void SwitchOff();

  // True from a successful switch-on until a stop procedure completes.
  bool Active() const { return active_.load(); }
  // The port actually listened on by the last switch-on.
  uint16_t BoundPort() const { return boundPort_.load(); }

  // A write that cannot complete within this time fails (5 s by default).
  void SetWriteTimeout(std::chrono::milliseconds timeout) {
    writeTimeoutMs_.store(static_cast<int>(timeout.count()));
  }

  // Writes text + CR LF to one connection; throws SocketError on failure.
  void WriteLine(ServerConnection& connection, std::string_view text);

  // Writes text + CR LF to every open connection in list order. A
  // connection whose write fails is shut down and its thread stopped, so
  // it departs at once; the others still get the line.
  //
  // A write call costs far more than the bytes it carries, so calls that
  // wait while another call is writing go out together: the next writer
  // takes every line queued so far and writes them, in the order of the
  // calls, with one write per connection for the whole group, under the
  // connection-list lock. Every connection still receives the same lines in
  // the same order, and each call returns only once its own line has been
  // written.
  void WriteLineToAll(std::string_view text);

  size_t ConnectionCount() const;

 private:
  // A line of WriteLineToAll waiting to be written; it lives on the stack
  // of its caller, who waits until it is written.
  struct PendingLine {
    std::string_view text;
    PendingLine* next = nullptr;  // the line queued just before (after, once taken)
    bool written = false;         // guarded by groupLock_
  };

  // Takes every queued line into oldest (oldest first, linked by next) and
  // writes them as one group to every connection, under the
  // connection-list lock.
  void WriteQueuedLines(PendingLine*& oldest);
  // Marks the group written and hands the turn to the next writer.
  void FinishGroup(PendingLine* oldest);

  static void* ConnectionThreadMain(void* connection);

  void AcceptLoop();
  void StartConnection(int fd);
  void RunConnection(ServerConnection& connection);
  void Release(ServerConnection* connection);
  void StopAccepting();
  void JoinFinishedThreads();

  const Events events_;
  std::atomic<int32_t> port_{0};
  std::atomic<int> writeTimeoutMs_{static_cast<int>(kDefaultWriteTimeout.count())};
  std::atomic<bool> active_{false};
  std::atomic<uint16_t> boundPort_{0};

  // Listening socket and accepting thread: used by the switching thread
  // only, and by the accepting thread while it runs.
  int listenFd_ = -1;
  std::atomic<bool> accepting_{false};
  std::thread acceptThread_;

  // The connection-list lock. Guards connections_ (the live connections in
  // the order of their accept), finished_ (threads that left the list and
  // wait to be joined) and every write to a connection. Never held together
  // with the room's roster lock; under it only a connection's Close and
  // Stop are called besides the writes.
  mutable std::mutex connectionsLock_;
  std::condition_variable connectionLeft_;
  std::vector<ServerConnection*> connections_;
  std::vector<pthread_t> finished_;
  std::string group_;  // the bytes of the group being written; only the writer uses it

  // Lines queued by WriteLineToAll, newest first, without a lock: the
  // writer takes them all at once under the connection-list lock.
  std::atomic<PendingLine*> pendingLines_{nullptr};
  // Guards writingGroup_ and the written mark of every queued line; taken
  // only outside the connection-list lock. One caller at a time writes a
  // group; the others wait here, not at the connection-list lock, so that
  // those whose lines went out return at once.
  std::mutex groupLock_;
  std::condition_variable groupWritten_;
  bool writingGroup_ = false;
};

}  // namespace yoriba
