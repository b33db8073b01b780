/*
 * Builds WebSocket frames byte by byte and checks how FrameReader takes them apart and how the
 * writing functions put them together. ClientFrame makes the frames a client sends, and ReadAll
 * pushes a stream through a reader in pieces, gathering data and control events apart. Since a
 * call to Next yields one event, the loops move on by the consumed count until it asks for more
 * input. The same stream is read in several piece sizes, because the result must not depend on
 * where the connection cuts it.
 */
#include "web/websocket_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace yoriba {
namespace {

constexpr char kMask[4] = {'\x37', '\xfa', '\x21', '\x3d'};

// A frame as a browser sends it: masked, with the header bytes given.
std::string ClientFrame(uint8_t first, std::string_view payload, bool masked = true) {
  std::string frame(1, static_cast<char>(first));
  const uint8_t maskBit = masked ? 0x80 : 0;
  // Lengths up to 125 fit the second byte; 126 and 127 there announce a 16-bit or 64-bit length,
  // high byte first. A payload of 300 gives 126, then 1 and 44.
  if (payload.size() < 126) {
    frame += static_cast<char>(maskBit | payload.size());
  } else if (payload.size() <= 0xFFFF) {
    frame += static_cast<char>(maskBit | 126);
    frame += static_cast<char>(payload.size() >> 8);
    frame += static_cast<char>(payload.size());
  } else {
    frame += static_cast<char>(maskBit | 127);
    for (int i = 7; i >= 0; --i) frame += static_cast<char>(uint64_t{payload.size()} >> (8 * i));
  }
  if (!masked) return frame + std::string(payload);
  frame.append(kMask, 4);
  // The key starts over with each frame and repeats after four bytes; XOR with it again gives the
  // payload back.
  for (size_t i = 0; i < payload.size(); ++i) frame += static_cast<char>(payload[i] ^ kMask[i % 4]);
  return frame;
}

// 0x82 is a whole message in one frame: the final bit 0x80 with opcode 2 for binary.
std::string Binary(std::string_view payload) { return ClientFrame(0x82, payload); }

struct Read {
  std::string data;  // every data byte, in order
  std::vector<std::string> events;  // "ping:x", "pong:x", "close:1000:x", "fail:1002"
};

// Feeds the stream in pieces of the given size, as a connection would.
Read ReadAll(std::string stream, size_t piece) {
  FrameReader reader;
  Read read;
  for (size_t start = 0; start < stream.size(); start += piece) {
    char* input = stream.data() + start;
    size_t size = std::min(piece, stream.size() - start);
    for (;;) {
      const FrameEvent event = reader.Next(input, size);
      input += event.consumed;
      size -= event.consumed;
      using Kind = FrameEvent::Kind;
      if (event.kind == Kind::kNeedMore) {
        // Asking for more with bytes left over would lose them, as the next piece starts beyond
        // them.
        EXPECT_EQ(size, 0u);
        break;
      }
      switch (event.kind) {
        case Kind::kData: read.data += event.data; break;
        case Kind::kPing: read.events.push_back("ping:" + std::string(event.data)); break;
        case Kind::kPong: read.events.push_back("pong:" + std::string(event.data)); break;
        case Kind::kClose:
          read.events.push_back("close:" + std::to_string(event.code) + ":" + std::string(event.data));
          break;
        // A failure ends the stream; the bytes after it are not offered to the reader.
        case Kind::kFail: read.events.push_back("fail:" + std::to_string(event.code)); return read;
        case Kind::kNeedMore: break;
      }
    }
  }
  return read;
}

TEST(FrameReaderTest, StreamsAndEventsInEveryPieceSize) {
  struct Case {
    const char* name;
    std::string stream;
    std::string data;
    std::vector<std::string> events;
  };
  const std::string big(70000, 'b');
  const std::string medium(300, 'm');
  // First bytes are the final bit 0x80 plus an opcode: 0x02 starts a fragmented message, 0x80 ends
  // one, and 0x88 to 0x8A are close, ping and pong. Data comes out as it arrives, so a message
  // that fails later still leaves its earlier part: in the 40000 plus 30000 case the first
  // fragment is delivered before 1009. A close body starts with its status, high byte first, so 03
  // E8 is 1000.
  const Case cases[] = {
      {"one binary frame", Binary("gsOCqIKk\r\n"), "gsOCqIKk\r\n", {}},
      {"a line across two frames", ClientFrame(0x02, "gsOC") + ClientFrame(0x80, "qIKk\r\n"), "gsOCqIKk\r\n", {}},
      {"ping between fragments", ClientFrame(0x02, "ab") + ClientFrame(0x89, "p") + ClientFrame(0x80, "cd"), "abcd",
       {"ping:p"}},
      {"16-bit length", Binary(medium), medium, {}},
      {"empty frames", Binary("") + ClientFrame(0x02, "") + ClientFrame(0x80, "x"), "x", {}},
      {"pong", ClientFrame(0x8A, "hello"), "", {"pong:hello"}},
      {"close with status and reason", ClientFrame(0x88, std::string("\x03\xe8") + "bye"), "", {"close:1000:bye"}},
      {"close without status", ClientFrame(0x88, ""), "", {"close:1005:"}},
      {"text frame", ClientFrame(0x81, "hi"), "", {"fail:1003"}},
      {"unmasked frame", ClientFrame(0x82, "hi", false), "", {"fail:1002"}},
      {"reserved bit", ClientFrame(0xC2, "hi"), "", {"fail:1002"}},
      {"unknown opcode", ClientFrame(0x83, "hi"), "", {"fail:1002"}},
      {"unknown control opcode", ClientFrame(0x8B, ""), "", {"fail:1002"}},
      {"continuation without a start", ClientFrame(0x80, "hi"), "", {"fail:1002"}},
      {"new message inside a message", ClientFrame(0x02, "a") + Binary("b"), "a", {"fail:1002"}},
      {"fragmented ping", ClientFrame(0x09, "p"), "", {"fail:1002"}},
      {"long ping", ClientFrame(0x89, medium), "", {"fail:1002"}},
      {"close of one byte", ClientFrame(0x88, "\x03"), "", {"fail:1002"}},
      {"close with a reserved status", ClientFrame(0x88, std::string("\x03\xed")), "", {"fail:1002"}},
      {"message too big", Binary(big), "", {"fail:1009"}},
      {"fragments too big together", ClientFrame(0x02, std::string(40000, 'a')) + ClientFrame(0x80, std::string(30000, 'a')),
       std::string(40000, 'a'), {"fail:1009"}},
      {"message at the limit", Binary(std::string(kMaxWebSocketMessage, 'l')), std::string(kMaxWebSocketMessage, 'l'), {}},
      {"after a fragmented message the next may start",
       ClientFrame(0x02, "a") + ClientFrame(0x80, "b") + Binary("c"), "abc", {}},
  };
  for (const Case& c : cases) {
    // Single bytes cut inside the headers, keys and payloads; 3 and 7 shift the cuts, and the last
    // size gives the stream whole.
    for (const size_t piece : {size_t{1}, size_t{3}, size_t{7}, c.stream.size()}) {
      const Read read = ReadAll(c.stream, piece);
      EXPECT_EQ(read.data, c.data) << c.name << " in pieces of " << piece;
      EXPECT_EQ(read.events, c.events) << c.name << " in pieces of " << piece;
    }
  }
}

TEST(FrameReaderTest, EachFrameCostsAtLeastTheMinimum) {
  struct Case {
    const char* name;
    std::string stream;
    // The sum of what each frame's data falls short of 256; control frames carry no data and cost
    // the full 256.
    uint64_t overhead;
  };
  const Case cases[] = {
      {"a frame over the minimum", Binary(std::string(300, 'a')), 0},
      {"a frame at the minimum", Binary(std::string(256, 'a')), 0},
      {"a one-byte frame", Binary("x"), 255},
      {"an empty frame", Binary(""), 256},
      {"a ping", ClientFrame(0x89, "p"), 256},
      {"a pong of the longest", ClientFrame(0x8A, std::string(125, 'p')), 256},
      {"a line in fragments around a ping", ClientFrame(0x02, "ab") + ClientFrame(0x89, "p") + ClientFrame(0x80, "cd"),
       254 + 256 + 254},
  };
  for (const Case& c : cases) {
    for (const size_t piece : {size_t{1}, c.stream.size()}) {
      FrameReader reader(256);
      std::string stream = c.stream;
      for (size_t start = 0; start < stream.size(); start += piece) {
        char* input = stream.data() + start;
        size_t size = std::min(piece, stream.size() - start);
        FrameEvent event;
        do {
          event = reader.Next(input, size);
          input += event.consumed;
          size -= event.consumed;
        } while (event.kind != FrameEvent::Kind::kNeedMore);
      }
      EXPECT_EQ(reader.TakeOverhead(), c.overhead) << c.name << " in pieces of " << piece;
      // Taking the overhead also resets it, so the same frame is not charged twice.
      EXPECT_EQ(reader.TakeOverhead(), 0u) << c.name << ": taken once";
    }
  }
  // Without a minimum nothing is overhead.
  FrameReader free;
  std::string ping = ClientFrame(0x89, "p");
  free.Next(ping.data(), ping.size());
  EXPECT_EQ(free.TakeOverhead(), 0u);
}

TEST(FrameReaderTest, StaysFailed) {
  FrameReader reader;
  std::string text = ClientFrame(0x81, "x");
  EXPECT_EQ(reader.Next(text.data(), text.size()).kind, FrameEvent::Kind::kFail);
  std::string binary = Binary("x");
  // A well-formed frame gets the first failure's status again, so the failure outlasts the call
  // that found it.
  const FrameEvent again = reader.Next(binary.data(), binary.size());
  EXPECT_EQ(again.kind, FrameEvent::Kind::kFail);
  EXPECT_EQ(again.code, close_status::kUnsupportedData);
}

TEST(FrameWriterTest, HeadersInTheirThreeSizes) {
  struct Case {
    const char* name;
    uint64_t size;
    std::string header;
  };
  // Headers with zero bytes need an explicit length, or the string would end at the first of them.
  const Case cases[] = {
      {"empty", 0, std::string("\x82\x00", 2)},
      {"seven-bit", 125, "\x82\x7d"},
      {"smallest 16-bit", 126, std::string("\x82\x7e\x00\x7e", 4)},
      {"largest 16-bit", 65535, "\x82\x7e\xff\xff"},
      {"smallest 64-bit", 65536, std::string("\x82\x7f\x00\x00\x00\x00\x00\x01\x00\x00", 10)},
  };
  for (const Case& c : cases) {
    char header[kMaxServerFrameHeader];
    const size_t size = WriteFrameHeader(FrameOpcode::kBinary, c.size, header);
    EXPECT_EQ(std::string(header, size), c.header) << c.name;
  }
  // 1009 is 3 * 256 + 241, so the status bytes are 03 F1.
  EXPECT_EQ(CloseFrame(1009), "\x88\x02\x03\xf1");
  // The literal is split so that the letters a and b are not read as further hex digits of the
  // escape.
  EXPECT_EQ(ControlFrame(FrameOpcode::kPong, "ab"), "\x8a\x02" "ab");
}

}  // namespace
}  // namespace yoriba
