/*
 * Turns the connection's byte stream into WebSocket frames and back over one non-blocking socket.
 * Send puts what is owed, a frame header and the caller's payload into one sendmsg, and notes in
 * owed_ and frameLeft_ where the socket stopped, so that the next call resumes there. Receive lets
 * reader_ split the raw bytes into events, packs the data at the front of the buffer and answers
 * pings and closes itself through FlushControl. Both threads therefore write to the socket, and
 * sendLock_ keeps their frames from mixing; Receive takes it per control event, not while it
 * polls.
 */
#include "net/websocket_transport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace yoriba {
namespace {

// The largest payload of one frame: a writer's turn is smaller still.
constexpr uint64_t kMaxOutgoingFrame = 1024 * 1024;
constexpr size_t kMaxParts = 64;

// Waits without a time limit. A hang-up or socket error also wakes poll and counts as readable, so
// that the next recv reports it.
bool WaitReadable(int fd) {
  pollfd input{fd, POLLIN, 0};
  for (;;) {
    const int ready = poll(&input, 1, -1);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

}  // namespace

WebSocketTransport::WebSocketTransport(int fd, uint16_t goodbye) : fd_(fd), goodbye_(goodbye) {
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

void WebSocketTransport::Queue(const std::string& frame) { control_ += frame; }

bool WebSocketTransport::FlushControl() {
  // A control frame may stand between data frames but not inside one. While payload is still owed,
  // only owed_ goes out, which then holds bytes that precede that payload.
  if (frameLeft_ == 0) {
    if (pong_) {
      control_ += ControlFrame(FrameOpcode::kPong, *pong_);
      pong_.reset();
    }
    owed_ += control_;
    control_.clear();
  }
  while (!owed_.empty()) {
    const ssize_t sent = send(fd_, owed_.data(), owed_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    // A full socket ends up here too: the unsent rest stays in owed_ and leads the next attempt.
    if (sent < 0) return false;
    owed_.erase(0, static_cast<size_t>(sent));
  }
  return true;
}

ssize_t WebSocketTransport::Send(const iovec* parts, size_t count) {
  MutexLock lock(sendLock_);
  if (closeSent_) {
    errno = EPIPE;
    return -1;
  }
  uint64_t offered = 0;
  for (size_t i = 0; i < count; ++i) offered += parts[i].iov_len;

  std::string prefix;
  if (frameLeft_ == 0) {
    if (pong_) {
      control_ += ControlFrame(FrameOpcode::kPong, *pong_);
      pong_.reset();
    }
    prefix = owed_ + control_;
  } else {
    prefix = owed_;
  }
  const bool newFrame = frameLeft_ == 0 && offered > 0;
  // Two parts of 700,000 bytes offer 1,400,000, so a new frame announces 1,048,576 and the loop
  // below cuts the second part to 348,576. A resumed frame instead takes no more than the length
  // its header already promised.
  const uint64_t payload = newFrame ? std::min(offered, kMaxOutgoingFrame) : std::min(offered, frameLeft_);
  if (newFrame) {
    char header[kMaxServerFrameHeader];
    prefix.append(header, WriteFrameHeader(FrameOpcode::kBinary, payload, header));
  }

  iovec vector[kMaxParts + 1];
  size_t used = 0;
  if (!prefix.empty()) vector[used++] = {prefix.data(), prefix.size()};
  uint64_t left = payload;
  for (size_t i = 0; i < count && left > 0 && used < kMaxParts + 1; ++i) {
    const size_t take = static_cast<size_t>(std::min<uint64_t>(parts[i].iov_len, left));
    if (take == 0) continue;
    vector[used++] = {parts[i].iov_base, take};
    left -= take;
  }
  // What a full vector leaves out of the payload goes in the frame's next
  // send, as a half-sent frame's rest does.
  if (used == 0) return 0;
  msghdr message{};
  message.msg_iov = vector;
  message.msg_iovlen = used;
  const ssize_t sent = sendmsg(fd_, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
  if (sent < 0) return -1;  // nothing went out: the state stays as it was
  const auto total = static_cast<size_t>(sent);
  // This test must come before frameLeft_ is set: control_ was part of the prefix only if no frame
  // was half sent, and leaving it filled would send those frames twice.
  if (frameLeft_ == 0) control_.clear();
  if (newFrame) frameLeft_ = payload;
  // None of the caller's bytes went out, so it must offer them again. frameLeft_ is already set,
  // so the retry continues this frame without writing a second header.
  if (total < prefix.size()) {
    owed_ = prefix.substr(total);
    errno = EAGAIN;
    return -1;
  }
  owed_.clear();
  // With a 2-byte prefix and 100 bytes of payload, a total of 42 means 40 taken and 60 left in
  // frameLeft_.
  const size_t taken = total - prefix.size();
  frameLeft_ -= taken;
  return static_cast<ssize_t>(taken);
}

ssize_t WebSocketTransport::Receive(char* buffer, size_t size, bool dontWait) {
  if (ended_) return 0;
  for (;;) {
    const ssize_t received = recv(fd_, buffer, size, MSG_DONTWAIT);
    if (received < 0) {
      if (errno == EINTR) continue;
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && !dontWait) {
        if (!WaitReadable(fd_)) return -1;
        continue;
      }
      return -1;
    }
    if (received == 0) return 0;
    // Data is unmasked in place and moved to the front of the buffer.
    char* input = buffer;
    auto left = static_cast<size_t>(received);
    size_t data = 0;
    for (;;) {
      const FrameEvent event = reader_.Next(input, left);
      input += event.consumed;
      left -= event.consumed;
      if (event.kind == FrameEvent::Kind::kNeedMore) break;
      if (event.kind == FrameEvent::Kind::kData) {
        std::memmove(buffer + data, event.data.data(), event.data.size());
        data += event.data.size();
        continue;
      }
      MutexLock lock(sendLock_);
      switch (event.kind) {
        case FrameEvent::Kind::kPing:
          pong_ = std::string(event.data);
          FlushControl();
          continue;
        case FrameEvent::Kind::kPong:
          continue;
        case FrameEvent::Kind::kClose:
        case FrameEvent::Kind::kFail:
          if (!closeSent_) {
            // A guest's close is answered with its own status.
            const uint16_t code = event.code == close_status::kNoStatus ? close_status::kNormal : event.code;
            Queue(CloseFrame(code));
            closeSent_ = true;
            FlushControl();
          }
          ended_ = true;
          break;
        default:
          continue;
      }
      break;
    }
    overhead_ += static_cast<size_t>(reader_.TakeOverhead());
    // Data that came ahead of the close is handed over first; the next call then returns 0 at the
    // top.
    if (ended_) return data > 0 ? static_cast<ssize_t>(data) : 0;
    if (data > 0) return static_cast<ssize_t>(data);
    if (dontWait || overhead_ > 0) {
      errno = EAGAIN;
      return -1;
    }
  }
}

void WebSocketTransport::KeepAlive() {
  MutexLock lock(sendLock_);
  // A ping the socket did not take stays in owed_, so further calls add no more pings behind it.
  if (closeSent_ || frameLeft_ > 0 || !owed_.empty()) return;
  Queue(ControlFrame(FrameOpcode::kPing, {}));
  FlushControl();
}

void WebSocketTransport::Shutdown() {
  MutexLock lock(sendLock_);
  if (closeSent_) return;
  closeSent_ = true;
  // A half-sent frame cannot be cut short; the guest then sees the socket
  // end without the close frame.
  if (frameLeft_ > 0) return;
  Queue(CloseFrame(goodbye_.load()));
  FlushControl();
}

size_t WebSocketTransport::TakeOverheadBytes() {
  const size_t bytes = overhead_;
  overhead_ = 0;
  return bytes;
}

}  // namespace yoriba
