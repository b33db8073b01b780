#pragma once

// The guest's connection to a host: blocking connect, timed line reads and
// whole-line writes, all on the caller's (the user-interface) thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/connection_ends.h"
#include "net/transport.h"

namespace yoriba {

class TcpClient {
 public:
  TcpClient();
  ~TcpClient();  // closes an open socket without running OnDisconnected
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  // "localhost" in any case means 127.0.0.1; an IPv4 or IPv6 literal is
  // used as it is; a name is resolved to every address it has, which are
  // tried as net/happy_eyeballs.h says.
  std::string Host;
  int32_t Port = 0;

  // When set, runs on the connected socket before anything is sent and
  // gives the transport that every later byte goes through; what it throws
  // ends the connect (the socket is closed, OnConnected does not run).
  std::function<std::unique_ptr<Transport>(int fd)> Secure;

  std::function<void()> OnConnected;     // runs inside Connect, before it returns
  std::function<void()> OnDisconnected;  // runs when a connection ends

  // Throws SocketError naming the socket error; on failure the socket is
  // closed and OnDisconnected does not run. An error thrown by OnConnected
  // closes the socket and reaches the caller the same way.
  void Connect();

  // True from a successful connect until the socket is closed. When the host
  // closed the connection (or it broke) and no complete line is left, closes
  // the socket, runs OnDisconnected and answers false. Never throws.
  bool Connected();

  // When connected: closes the socket and runs OnDisconnected.
  void Disconnect();

  // The next line without its LF and the CR before it; nothing when no
  // complete line arrived within timeoutMs (a partial line is kept), which an
  // empty line is not. Throws SocketError when the connection ended (after
  // OnDisconnected) and for a line over the limit, which is dropped so that
  // the next read goes on with the following line.
  std::optional<std::string> ReadLine(int timeoutMs);

  // Both ends of the open connection; AF_UNSPEC ones when not connected.
  ConnectionEnds Ends() const;

  // Sends text followed by CR LF, whole. Throws SocketError when not
  // connected or on a socket error.
  void WriteLine(std::string_view text);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace yoriba
