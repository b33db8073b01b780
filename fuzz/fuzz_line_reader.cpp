// LineReader fed an arbitrary byte stream in arbitrary reads, against a model
// that cuts the whole stream at once.
//
// Input layout (FuzzedDataProvider): a flag byte, up to 16 read sizes, then
// the stream as pieces: a literal of up to 127 bytes, or a run of one byte
// up to 32 KiB long (so short inputs reach the line limit).
//
// The driver behaves like a connection: it hands over the next read only
// when Next() asks for more, through Tail/Space/Commit or through Append, and
// skips each too-long line. Properties: the lines and too-long reports are
// exactly the model's, in order; the buffer never holds more than the limit
// plus one byte; asking for more always comes with room to receive it.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "protocol/line_reader.h"

namespace {

using yoriba::kMaxLineLength;
using yoriba::LineReader;

constexpr size_t kMaxStream = 128 * 1024;
// Past this many reads the rest of the stream goes in reads of the buffer's
// size, so that long streams in tiny reads do not slow the search down.
constexpr size_t kMaxSmallReads = 2048;

// A line, or a too-long report (which carries no line).
struct Event {
  bool tooLong;
  std::string_view line;  // into the stream
};

// Cuts the stream at each LF; a line of more than kMaxLineLength bytes before
// its LF, or such a tail without LF, is reported once and dropped up to its
// LF. Returns the bytes left waiting at the end.
FUZZ_MODEL size_t ModelCut(const std::string& stream, std::vector<Event>& events) {
  size_t start = 0;
  while (start < stream.size()) {
    const size_t lineFeed = stream.find('\n', start);
    const size_t length = (lineFeed == std::string::npos ? stream.size() : lineFeed) - start;
    if (length > kMaxLineLength) {
      events.push_back({true, {}});
    } else if (lineFeed == std::string::npos) {
      return length;
    } else {
      size_t kept = length;
      if (kept > 0 && stream[start + kept - 1] == '\r') --kept;
      events.push_back({false, std::string_view(stream).substr(start, kept)});
    }
    if (lineFeed == std::string::npos) return 0;
    start = lineFeed + 1;
  }
  return 0;
}

void CheckBounds(LineReader& reader) { FUZZ_CHECK(reader.Buffered() <= kMaxLineLength + 1); }

// Feeds the stream to a reader the way a connection does and checks every
// event against the model's.
FUZZ_MODEL void Drive(const std::string& stream, const std::vector<size_t>& reads,
                                                    uint8_t flags, const std::vector<Event>& expected,
                                                    size_t expectedLeft) {
  // Reads go through Append (flag bit 0), through Tail/Commit, or alternate
  // between the two (bit 1).
  static LineReader reader;  // 16 KiB: kept out of the stack
  reader.Clear();
  size_t events = 0;
  std::string line;
  size_t position = 0;
  size_t readIndex = 0;
  for (;;) {
    const LineReader::Status status = reader.Next(line);
    CheckBounds(reader);
    if (status == LineReader::Status::kLine) {
      FUZZ_CHECK(events < expected.size());
      FUZZ_CHECK(!expected[events].tooLong && expected[events].line == line);
      ++events;
      continue;
    }
    if (status == LineReader::Status::kTooLong) {
      FUZZ_CHECK(reader.Buffered() == kMaxLineLength + 1);
      FUZZ_CHECK(events < expected.size());
      FUZZ_CHECK(expected[events].tooLong);
      ++events;
      reader.SkipLine();
      continue;
    }
    if (position == stream.size()) break;
    const size_t read = readIndex < kMaxSmallReads ? reads[readIndex % reads.size()] : kMaxLineLength + 1;
    const size_t want = std::min(read, stream.size() - position);
    const bool append = (flags & 2) ? readIndex % 2 == 0 : (flags & 1) != 0;
    ++readIndex;
    if (append) {
      const size_t taken = reader.Append(std::string_view(stream).substr(position, want));
      FUZZ_CHECK(taken > 0);
      FUZZ_CHECK(taken <= want);
      position += taken;
    } else {
      const size_t space = reader.Space();
      FUZZ_CHECK(space > 0);
      const size_t count = std::min(want, space);
      std::memcpy(reader.Tail(), stream.data() + position, count);
      reader.Commit(count);
      position += count;
    }
    CheckBounds(reader);
  }
  FUZZ_CHECK(events == expected.size());
  FUZZ_CHECK(reader.Buffered() == expectedLeft);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const uint8_t flags = input.ConsumeIntegral<uint8_t>();
  std::vector<size_t> reads(input.ConsumeIntegralInRange<size_t>(1, 16));
  for (size_t& read : reads) {
    read = input.ConsumeBool() ? input.ConsumeIntegralInRange<size_t>(1, 16)
                               : input.ConsumeIntegralInRange<size_t>(1, 40000);
  }
  // Kept from input to input, so that long streams cost no fresh memory.
  static std::string stream;
  static std::vector<Event> expected;
  stream.clear();
  expected.clear();
  while (input.remaining_bytes() > 0 && stream.size() < kMaxStream) {
    const uint8_t piece = input.ConsumeIntegral<uint8_t>();
    if (piece & 0x80) {
      const char byte = static_cast<char>(input.ConsumeIntegral<uint8_t>());
      const size_t length = (piece & 0x7F) * 256u + input.ConsumeIntegral<uint8_t>();
      stream.append(length, byte);
    } else {
      stream += input.ConsumeBytesAsString(piece);
    }
  }
  const size_t expectedLeft = ModelCut(stream, expected);

  Drive(stream, reads, flags, expected, expectedLeft);
  return 0;
}
