#pragma once

// WebSocket frames as a room reads them from a guest and writes them back.
//
// Layout: byte 0 is FIN (0x80), three reserved bits and the opcode; byte 1
// is MASK (0x80) and a 7-bit length, where 126 means a 16-bit length
// follows and 127 a 64-bit one, in network order; then the 4-byte mask key
// when masked, then the payload (XORed with the key, byte i with key[i%4]).
//
// A guest's frames must be masked, with no reserved bits. The wire's bytes
// travel in binary messages, possibly fragmented into continuation frames,
// each message at most kMaxWebSocketMessage bytes. Control frames (close,
// ping, pong) are unfragmented, at most 125 bytes, and may come between the
// fragments of a message. A close payload is empty or a 2-byte status and a
// reason. Whatever breaks this ends the reading with the status to close
// with: 1002 for a protocol fault, 1003 for a text frame, 1009 for a
// message too big.
//
// The room's own frames are unmasked and never fragmented.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace yoriba {

inline constexpr uint64_t kMaxWebSocketMessage = 64 * 1024;
inline constexpr size_t kMaxServerFrameHeader = 10;

enum class FrameOpcode : uint8_t {
  kContinuation = 0x0,
  kText = 0x1,
  kBinary = 0x2,
  kClose = 0x8,
  kPing = 0x9,
  kPong = 0xA,
};

namespace close_status {
inline constexpr uint16_t kNormal = 1000;
inline constexpr uint16_t kGoingAway = 1001;
inline constexpr uint16_t kProtocolError = 1002;
inline constexpr uint16_t kUnsupportedData = 1003;
inline constexpr uint16_t kNoStatus = 1005;
inline constexpr uint16_t kPolicyViolation = 1008;
inline constexpr uint16_t kMessageTooBig = 1009;
}  // namespace close_status

struct FrameEvent {
  enum class Kind {
    kNeedMore,  // everything given is taken; call again with more bytes
    kData,      // payload bytes of a binary message
    kClose,
    kPing,
    kPong,
    kFail,  // the stream is broken; close with code
  };
  Kind kind = Kind::kNeedMore;
  size_t consumed = 0;  // bytes of the input taken up to this event
  // kData: payload bytes, unmasked in place inside the input.
  // kClose (the reason), kPing, kPong: the payload, inside the reader and
  // valid until the next call.
  std::string_view data;
  uint16_t code = 0;  // kClose: the peer's status (1005 for none); kFail: ours
};

class FrameReader {
 public:
  // minimumFrameCost: what each frame costs at least, for TakeOverhead.
  explicit FrameReader(uint64_t minimumFrameCost = 0) : minimumFrameCost_(minimumFrameCost) {}

  // Reads the front of input; the caller passes the rest again until
  // kNeedMore. After kFail every call fails the same way.
  FrameEvent Next(char* input, size_t size);

  // What the frames whose header was read since the last call cost beyond
  // the data they carry: a control frame the whole minimum (none of it is
  // data), a data frame what its payload falls short of the minimum.
  uint64_t TakeOverhead();

 private:
  FrameEvent Fail(uint16_t code, size_t consumed);
  // Checks the first two bytes of a header; 0 when they are fine.
  uint16_t CheckStart() const;
  size_t HeaderSize() const;
  void StartPayload();

  std::array<uint8_t, 14> header_{};
  size_t headerFilled_ = 0;
  bool inPayload_ = false;
  uint8_t opcode_ = 0;
  bool final_ = false;
  uint64_t remaining_ = 0;
  std::array<uint8_t, 4> mask_{};
  size_t maskOffset_ = 0;
  bool inMessage_ = false;  // a fragmented binary message has begun
  uint64_t messageSize_ = 0;
  std::array<char, 125> control_{};
  size_t controlFilled_ = 0;
  uint16_t failure_ = 0;
  const uint64_t minimumFrameCost_;
  uint64_t overhead_ = 0;
};

// Writes the header of an unfragmented, unmasked frame; returns its size.
size_t WriteFrameHeader(FrameOpcode opcode, uint64_t payloadSize, char* out);

// A whole control frame (payload at most 125 bytes).
std::string ControlFrame(FrameOpcode opcode, std::string_view payload);
std::string CloseFrame(uint16_t code);

}  // namespace yoriba
