// FrameReader fed frames a model describes, cut into arbitrary reads, or
// fed raw bytes.
//
// Input layout (FuzzedDataProvider): a flag byte; with bit 0 clear, up to 16
// read sizes and then frames, each a header byte (FIN, reserved bits,
// opcode as sent), a flags byte (masked; length encoding: shortest or the
// 64-bit form), a mask key and a payload of up to 300 bytes or a run of up
// to 70,000 bytes; with bit 0 set, the rest is the stream as it is.
//
// Properties: for frames, the data bytes and events are exactly the
// model's, which walks the frame list (not bytes) by the protocol's rules,
// and the reader stops at the model's failure with its status; for raw
// bytes, every event stays inside its input, data never outgrows the
// input, and a failure repeats.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "check.h"
#include "web/websocket_frame.h"

namespace {

using yoriba::FrameEvent;
using yoriba::FrameReader;

struct Frame {
  uint8_t first;
  bool masked;
  bool longForm;
  uint8_t mask[4];
  std::string payload;
};

std::string Encode(const Frame& frame) {
  std::string bytes(1, static_cast<char>(frame.first));
  const uint8_t maskBit = frame.masked ? 0x80 : 0;
  const uint64_t size = frame.payload.size();
  if (frame.longForm || size > 0xFFFF) {
    bytes += static_cast<char>(maskBit | 127);
    for (int i = 7; i >= 0; --i) bytes += static_cast<char>(size >> (8 * i));
  } else if (size >= 126) {
    bytes += static_cast<char>(maskBit | 126);
    bytes += static_cast<char>(size >> 8);
    bytes += static_cast<char>(size);
  } else {
    bytes += static_cast<char>(maskBit | size);
  }
  if (frame.masked) bytes.append(reinterpret_cast<const char*>(frame.mask), 4);
  for (size_t i = 0; i < frame.payload.size(); ++i) {
    bytes += static_cast<char>(frame.payload[i] ^ (frame.masked ? frame.mask[i % 4] : 0));
  }
  return bytes;
}

// What a reader must give: data bytes and one line per event.
struct Outcome {
  std::string data;
  std::vector<std::string> events;
};

FUZZ_MODEL Outcome Model(const std::vector<Frame>& frames) {
  Outcome out;
  bool inMessage = false;
  uint64_t messageSize = 0;
  const auto fail = [&](int code) { out.events.push_back("fail " + std::to_string(code)); };
  for (const Frame& frame : frames) {
    const int opcode = frame.first & 0x0F;
    const bool fin = (frame.first & 0x80) != 0;
    if ((frame.first & 0x70) != 0 || !frame.masked) return fail(1002), out;
    if (opcode == 1) return fail(1003), out;
    if (opcode >= 8) {
      // A control frame's length fits the header's first length field.
      if (opcode > 10 || !fin || frame.longForm || frame.payload.size() > 125) return fail(1002), out;
      if (opcode == 8) {
        if (frame.payload.size() == 1) return fail(1002), out;
        int code = 1005;
        if (frame.payload.size() >= 2) {
          code = (static_cast<uint8_t>(frame.payload[0]) << 8) | static_cast<uint8_t>(frame.payload[1]);
          const bool valid = (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) ||
                             (code >= 3000 && code <= 4999);
          if (!valid) return fail(1002), out;
        }
        out.events.push_back("close " + std::to_string(code) + " " +
                             frame.payload.substr(frame.payload.size() >= 2 ? 2 : 0));
      } else {
        out.events.push_back((opcode == 9 ? "ping " : "pong ") + frame.payload);
      }
      continue;
    }
    if (opcode == 0 ? !inMessage : opcode != 2 || inMessage) return fail(1002), out;
    if (messageSize + frame.payload.size() > yoriba::kMaxWebSocketMessage) return fail(1009), out;
    out.data += frame.payload;
    messageSize = fin ? 0 : messageSize + frame.payload.size();
    inMessage = !fin;
  }
  return out;
}

Outcome Read(std::string stream, const std::vector<size_t>& reads) {
  FrameReader reader;
  Outcome out;
  size_t start = 0;
  size_t readIndex = 0;
  while (start < stream.size()) {
    const size_t piece = reads.empty() ? stream.size() : reads[readIndex++ % reads.size()];
    char* input = stream.data() + start;
    size_t size = std::min(piece, stream.size() - start);
    start += size;
    for (;;) {
      char* const before = input;
      const size_t sizeBefore = size;
      const FrameEvent event = reader.Next(input, size);
      FUZZ_CHECK(event.consumed <= sizeBefore);
      input += event.consumed;
      size -= event.consumed;
      switch (event.kind) {
        case FrameEvent::Kind::kNeedMore: FUZZ_CHECK(size == 0); break;
        case FrameEvent::Kind::kData:
          FUZZ_CHECK(!event.data.empty() && event.data.data() >= before &&
                     event.data.data() + event.data.size() <= before + sizeBefore);
          out.data += event.data;
          continue;
        case FrameEvent::Kind::kPing: out.events.push_back("ping " + std::string(event.data)); continue;
        case FrameEvent::Kind::kPong: out.events.push_back("pong " + std::string(event.data)); continue;
        case FrameEvent::Kind::kClose:
          out.events.push_back("close " + std::to_string(event.code) + " " + std::string(event.data));
          continue;
        case FrameEvent::Kind::kFail: {
          out.events.push_back("fail " + std::to_string(event.code));
          char byte = '\x82';
          const FrameEvent again = reader.Next(&byte, 1);
          FUZZ_CHECK(again.kind == FrameEvent::Kind::kFail && again.code == event.code);
          return out;
        }
      }
      break;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const uint8_t flags = input.ConsumeIntegral<uint8_t>();
  if (flags & 1) {
    const std::string stream = input.ConsumeRemainingBytesAsString();
    const Outcome out = Read(stream, {size_t{1} + (flags >> 1)});
    FUZZ_CHECK(out.data.size() <= stream.size());
    return 0;
  }
  std::vector<size_t> reads(input.ConsumeIntegralInRange<size_t>(0, 16));
  for (size_t& read : reads) read = input.ConsumeIntegralInRange<size_t>(1, 4096);
  std::vector<Frame> frames;
  std::string stream;
  while (input.remaining_bytes() > 0 && frames.size() < 64) {
    Frame frame{};
    frame.first = input.ConsumeIntegral<uint8_t>();
    const uint8_t frameFlags = input.ConsumeIntegral<uint8_t>();
    frame.masked = (frameFlags & 1) == 0;
    frame.longForm = (frameFlags & 2) != 0;
    for (uint8_t& byte : frame.mask) byte = input.ConsumeIntegral<uint8_t>();
    if (frameFlags & 4) {
      frame.payload.assign(input.ConsumeIntegralInRange<size_t>(0, 70000), static_cast<char>(frameFlags));
    } else {
      frame.payload = input.ConsumeRandomLengthString(300);
    }
    stream += Encode(frame);
    frames.push_back(std::move(frame));
  }
  const Outcome expected = Model(frames);
  const Outcome actual = Read(stream, reads);
  FUZZ_CHECK(actual.data == expected.data);
  FUZZ_CHECK(actual.events == expected.events);
  return 0;
}
