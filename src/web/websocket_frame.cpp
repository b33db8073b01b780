/*
 * Cuts an incoming byte stream into WebSocket frames and builds the headers and control frames
 * sent back. Next alternates between gathering a header in header_ and unmasking payload in the
 * caller's buffer, keeping its place in members so that input may break off at any byte. It
 * returns one event per call, and the caller resumes at the consumed offset. Data is handed out in
 * pieces as it arrives, while a control body is first collected whole in control_.
 */
#include "web/websocket_frame.h"

#include <algorithm>

namespace yoriba {
namespace {

bool IsControl(uint8_t opcode) { return (opcode & 0x8) != 0; }

bool IsValidCloseStatus(uint16_t code) {
  // 1005 is refused from the wire because Next itself reports it for a close without a status.
  return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
}

}  // namespace

FrameEvent FrameReader::Fail(uint16_t code, size_t consumed) {
  // Latched: Next tests failure_ first and from then on repeats this code, consuming nothing.
  failure_ = code;
  return {FrameEvent::Kind::kFail, consumed, {}, code};
}

uint16_t FrameReader::CheckStart() const {
  const uint8_t opcode = header_[0] & 0x0F;
  if ((header_[0] & 0x70) != 0 || (header_[1] & 0x80) == 0) return close_status::kProtocolError;
  if (opcode == static_cast<uint8_t>(FrameOpcode::kText)) return close_status::kUnsupportedData;
  if (IsControl(opcode)) {
    const bool known = opcode <= static_cast<uint8_t>(FrameOpcode::kPong);
    // Lengths above 125 include the markers 126 and 127, so an accepted control payload fits
    // control_ exactly at most.
    if (!known || (header_[0] & 0x80) == 0 || (header_[1] & 0x7F) > 125) return close_status::kProtocolError;
    return 0;
  }
  if (opcode == static_cast<uint8_t>(FrameOpcode::kContinuation)) {
    return inMessage_ ? 0 : close_status::kProtocolError;
  }
  if (opcode == static_cast<uint8_t>(FrameOpcode::kBinary)) return inMessage_ ? close_status::kProtocolError : 0;
  return close_status::kProtocolError;
}

size_t FrameReader::HeaderSize() const {
  const uint8_t length = header_[1] & 0x7F;
  // The key's 4 bytes always count, since CheckStart has refused unmasked frames. Length 127 gives
  // 2 + 8 + 4 = 14, the whole of header_.
  return 2 + (length == 126 ? 2 : length == 127 ? 8 : 0) + 4;
}

void FrameReader::StartPayload() {
  opcode_ = header_[0] & 0x0F;
  final_ = (header_[0] & 0x80) != 0;
  const uint8_t length = header_[1] & 0x7F;
  size_t at = 2;
  if (length == 126) {
    remaining_ = (uint64_t{header_[2]} << 8) | header_[3];
    at = 4;
  } else if (length == 127) {
    remaining_ = 0;
    for (size_t i = 2; i < 10; ++i) remaining_ = (remaining_ << 8) | header_[i];
    at = 10;
  } else {
    remaining_ = length;
  }
  std::copy_n(header_.begin() + static_cast<ptrdiff_t>(at), 4, mask_.begin());
  maskOffset_ = 0;
  controlFilled_ = 0;
  inPayload_ = true;
  headerFilled_ = 0;
  // The min keeps the unsigned subtraction from wrapping. With a minimum of 10, a 4-byte data
  // frame adds 6, a 50-byte one 0 and a ping 10.
  overhead_ += IsControl(opcode_) ? minimumFrameCost_ : minimumFrameCost_ - std::min(remaining_, minimumFrameCost_);
}

uint64_t FrameReader::TakeOverhead() {
  const uint64_t overhead = overhead_;
  overhead_ = 0;
  return overhead;
}

FrameEvent FrameReader::Next(char* input, size_t size) {
  if (failure_ != 0) return {FrameEvent::Kind::kFail, 0, {}, failure_};
  size_t at = 0;
  for (;;) {
    if (!inPayload_) {
      // Two stages: HeaderSize reads the length in byte 1, so it can be asked only once two bytes
      // are in.
      const size_t wanted = headerFilled_ < 2 ? 2 : HeaderSize();
      const size_t taken = std::min(wanted - headerFilled_, size - at);
      std::copy_n(input + at, taken, header_.begin() + static_cast<ptrdiff_t>(headerFilled_));
      headerFilled_ += taken;
      at += taken;
      if (headerFilled_ < wanted) return {FrameEvent::Kind::kNeedMore, at, {}, 0};
      if (wanted == 2) {
        if (const uint16_t fault = CheckStart()) return Fail(fault, at);
        continue;
      }
      StartPayload();
      if (!IsControl(opcode_)) {
        // Subtracting from the limit avoids the wrap that adding a 64-bit length could cause;
        // messageSize_ never exceeds the limit. After a fragment of 60000 bytes, 5536 more are
        // allowed.
        if (remaining_ > kMaxWebSocketMessage - messageSize_) return Fail(close_status::kMessageTooBig, at);
        messageSize_ += remaining_;
        inMessage_ = !final_;
        // Sizes are counted when the header is read, so the total can restart before the final
        // payload has arrived.
        if (final_) messageSize_ = 0;
      }
    }
    const size_t taken = static_cast<size_t>(std::min<uint64_t>(remaining_, size - at));
    char* payload = input + at;
    // maskOffset_ carries the key position across calls: after 3 bytes, the next one uses
    // mask_[3].
    for (size_t i = 0; i < taken; ++i) payload[i] = static_cast<char>(payload[i] ^ mask_[(maskOffset_ + i) % 4]);
    maskOffset_ += taken;
    remaining_ -= taken;
    at += taken;
    if (remaining_ == 0) inPayload_ = false;
    if (!IsControl(opcode_)) {
      if (taken > 0) return {FrameEvent::Kind::kData, at, std::string_view(payload, taken), 0};
      if (at == size && inPayload_) return {FrameEvent::Kind::kNeedMore, at, {}, 0};
      // An empty data frame gives no event; the loop goes on to the next header.
      continue;
    }
    // Copied because the body may be spread over several inputs, yet the event needs it in one
    // view.
    std::copy_n(payload, taken, control_.begin() + static_cast<ptrdiff_t>(controlFilled_));
    controlFilled_ += taken;
    if (inPayload_) return {FrameEvent::Kind::kNeedMore, at, {}, 0};
    const std::string_view body(control_.data(), controlFilled_);
    switch (static_cast<FrameOpcode>(opcode_)) {
      case FrameOpcode::kPing: return {FrameEvent::Kind::kPing, at, body, 0};
      case FrameOpcode::kPong: return {FrameEvent::Kind::kPong, at, body, 0};
      default: break;
    }
    if (body.empty()) return {FrameEvent::Kind::kClose, at, {}, close_status::kNoStatus};
    if (body.size() < 2) return Fail(close_status::kProtocolError, at);
    // The uint8_t casts stop a negative char from overwriting the high byte: 0x03 0xE8 gives 1000.
    const auto code = static_cast<uint16_t>((static_cast<uint8_t>(body[0]) << 8) | static_cast<uint8_t>(body[1]));
    if (!IsValidCloseStatus(code)) return Fail(close_status::kProtocolError, at);
    return {FrameEvent::Kind::kClose, at, body.substr(2), code};
  }
}

size_t WriteFrameHeader(FrameOpcode opcode, uint64_t payloadSize, char* out) {
  out[0] = static_cast<char>(0x80 | static_cast<uint8_t>(opcode));
  if (payloadSize < 126) {
    out[1] = static_cast<char>(payloadSize);
    return 2;
  }
  if (payloadSize <= 0xFFFF) {
    out[1] = 126;
    // High byte first: 300 is written as 0x01 0x2C.
    out[2] = static_cast<char>(payloadSize >> 8);
    out[3] = static_cast<char>(payloadSize);
    return 4;
  }
  out[1] = 127;
  for (int i = 0; i < 8; ++i) out[2 + i] = static_cast<char>(payloadSize >> (8 * (7 - i)));
  return 10;
}

std::string ControlFrame(FrameOpcode opcode, std::string_view payload) {
  char header[kMaxServerFrameHeader];
  // Capped like the substr below, so the announced length matches the bytes appended.
  const size_t headerSize = WriteFrameHeader(opcode, std::min<size_t>(payload.size(), 125), header);
  std::string frame(header, headerSize);
  frame += payload.substr(0, 125);
  return frame;
}

std::string CloseFrame(uint16_t code) {
  const char status[2] = {static_cast<char>(code >> 8), static_cast<char>(code)};
  return ControlFrame(FrameOpcode::kClose, std::string_view(status, 2));
}

}  // namespace yoriba
