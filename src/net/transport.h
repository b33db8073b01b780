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

// What each record or frame a peer sends costs its input pace at least, in
// bytes: taking one costs the host a read and a decryption or an unmasking
// whatever it carries, so a stream of tiny ones costs what lines of this
// size would.
inline constexpr size_t kMinimumRecordCost = 256;

class Transport {
 public:
  virtual ~Transport() = default;

  // Like sendmsg without waiting: bytes of parts taken, or -1 with errno
  // (EAGAIN: wait until the socket is writable and call again with at
  // least the same bytes first).
  virtual ssize_t Send(const iovec* parts, size_t count) = 0;

  // Like recv: bytes received, 0 at the end, -1 with errno. Without
  // dontWait it waits until something arrives; with it, EAGAIN says that
  // nothing has. Either way EAGAIN may also say that only the peer's own
  // messages came, whose cost TakeOverheadBytes tells before reading on.
  virtual ssize_t Receive(char* buffer, size_t size, bool dontWait) = 0;

  // Received bytes held inside, readable without the socket.
  virtual bool HasPending() = 0;

  // Says goodbye where the socket takes it at once; never waits.
  virtual void Shutdown() = 0;

  // The writer calls it after the connection has been sent nothing for a
  // while; a transport whose peer or proxies drop quiet connections speaks
  // up here. Never waits.
  virtual void KeepAlive() {}

  // What the receives since the last call cost beyond the bytes they gave:
  // the peer's own messages, and what its records or frames fell short of
  // kMinimumRecordCost. Charged to the peer's input pace. Reading thread
  // only.
  virtual size_t TakeOverheadBytes() { return 0; }

  // True once the transport cut its peer off for breaking a limit of its
  // own (a TLS peer's handshake messages coming too fast).
  virtual bool CutOff() { return false; }
};

}  // namespace yoriba
