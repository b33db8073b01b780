#pragma once

// A web guest's connection after its upgrade: WebSocket frames over the
// socket, under the connection's reads and writes like TLS.
//
// Reading takes the guest's binary messages and hands on their bytes as
// they are (the wire's lines, cut anywhere); a ping is answered with a pong
// (at most one waits, the latest), a close frame with a close frame, and a
// broken stream with a close frame of its status; both then read as the
// end. Each Send goes out as one unfragmented binary frame, header and
// payload in one sendmsg; a frame the socket took only in part is finished
// before anything else. Shutdown says goodbye with a close frame.
//
// Every frame the guest sends costs at least kMinimumRecordCost, a control
// frame all of it: TakeOverheadBytes tells the connection what to charge
// to the guest's input pace beyond the data. A receive that took frames
// but no data returns EAGAIN, waiting or not, so that they are charged
// before more is read.

#include <sys/types.h>
#include <sys/uio.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "sync/thread_annotations.h"
#include "net/transport.h"
#include "web/websocket_frame.h"

namespace yoriba {

class WebSocketTransport : public Transport {
 public:
  // fd: the connection's socket, made non-blocking here; goodbye: the close
  // status Shutdown sends.
  explicit WebSocketTransport(int fd, uint16_t goodbye = close_status::kGoingAway);

  ssize_t Send(const iovec* parts, size_t count) override EXCLUDES(sendLock_);
  ssize_t Receive(char* buffer, size_t size, bool dontWait) override EXCLUDES(sendLock_);
  bool HasPending() override { return false; }
  void Shutdown() override EXCLUDES(sendLock_);

  // Sends a ping unless a frame is half sent.
  void KeepAlive() override EXCLUDES(sendLock_);

  // Sends the close status of a room that refuses or ends the guest, in
  // place of Shutdown's own.
  void SetGoodbye(uint16_t status) { goodbye_.store(status); }

  size_t TakeOverheadBytes() override;

 private:
  // Sends owed bytes and the control frames waiting, as far as the socket
  // takes them at once; true when nothing is owed after.
  bool FlushControl() REQUIRES(sendLock_);
  // Queues a control frame to go out before the next data frame.
  void Queue(const std::string& frame) REQUIRES(sendLock_);

  const int fd_;
  std::atomic<uint16_t> goodbye_;

  // The sending state, shared by the writer and (for pongs and closes) the
  // reading thread; taken alone, never while waiting.
  Mutex sendLock_;
  std::string owed_ GUARDED_BY(sendLock_);       // bytes that must go out before any other
  uint64_t frameLeft_ GUARDED_BY(sendLock_) = 0;  // payload still owed to a half-sent frame
  std::optional<std::string> pong_ GUARDED_BY(sendLock_);
  std::string control_ GUARDED_BY(sendLock_);  // whole control frames waiting
  bool closeSent_ GUARDED_BY(sendLock_) = false;

  // Only the reading thread.
  FrameReader reader_{kMinimumRecordCost};
  size_t overhead_ = 0;
  bool ended_ = false;
};

}  // namespace yoriba
