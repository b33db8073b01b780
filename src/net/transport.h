#pragma once

// What a connection's bytes go through on their way to and from its socket:
// the socket itself (net/socket_transport.h), a TLS session over it, or a
// web guest's WebSocket.
//
// A TLS session makes its socket non-blocking. The reading
// thread and the writing thread may call at the same time; the transport
// lets one at a time into its state, and never holds it while waiting.

#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>

namespace yoriba {

class Transport {
 public:
  virtual ~Transport() = default;

  // Like sendmsg without waiting: bytes of parts taken, or -1 with errno
  // (EAGAIN: wait until the socket is writable and call again with at
  // least the same bytes first).
  virtual ssize_t Send(const iovec* parts, size_t count) = 0;

  // Like recv: bytes received, 0 at the end, -1 with errno. Without
  // dontWait it waits until something arrives; with it, EAGAIN says that
  // nothing has.
  virtual ssize_t Receive(char* buffer, size_t size, bool dontWait) = 0;

  // Received bytes held inside, readable without the socket.
  virtual bool HasPending() = 0;

  // Says goodbye where the socket takes it at once; never waits.
  virtual void Shutdown() = 0;

  // The writer calls it after the connection has been sent nothing for a
  // while; a transport whose peer or proxies drop quiet connections speaks
  // up here. Never waits.
  virtual void KeepAlive() {}

  // Bytes of the peer's own control messages taken by the receives since
  // the last call: they cost the peer's input pace as lines do. Reading
  // thread only.
  virtual size_t TakeControlBytes() { return 0; }
};

}  // namespace yoriba
