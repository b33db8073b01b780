/*
 * Drives LineReader, which buffers bytes and hands out the lines ended by LF, without the one CR
 * before it. Bytes go in through Append, or by writing to Tail and calling Commit; Next then gives
 * a line, asks for more or reports a line over the limit. A too-long line is reported until
 * SkipLine drops it, after which the reader discards bytes up to the next LF. Drain and ReadAll
 * repeat that cycle, so the tests can compare the lines of one stream however it is cut into
 * pieces.
 */
#include "protocol/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace yoriba {
namespace {

using Status = LineReader::Status;

// One byte more than the longest line, so that its LF fits too; a full buffer without an LF
// therefore proves the line too long.
constexpr size_t kCapacity = kMaxLineLength + 1;
const std::string kTooLongMark = "<too long>";

// Takes every line the reader has; a too-long line is recorded and skipped.
void Drain(LineReader& reader, std::vector<std::string>& lines) {
  std::string line;
  for (;;) {
    // A too-long status repeats on each call, so without SkipLine below this loop would not end.
    const Status status = reader.Next(line);
    if (status == Status::kNeedMore) return;
    if (status == Status::kTooLong) {
      lines.push_back(kTooLongMark);
      reader.SkipLine();
      continue;
    }
    lines.push_back(line);
  }
}

// Feeds the stream through Append in pieces of the given sizes (the last
// size repeating), draining after each piece.
std::vector<std::string> ReadAll(const std::string& stream, const std::vector<size_t>& pieces) {
  // The list of pieces must not be empty, as size() - 1 would wrap, and its last size must not be
  // zero, or the outer loop would stop advancing.
  LineReader reader;
  std::vector<std::string> lines;
  size_t position = 0;
  size_t piece = 0;
  while (position < stream.size()) {
    const size_t size = std::min(pieces[std::min(piece++, pieces.size() - 1)],
                                 stream.size() - position);
    std::string_view rest(stream.data() + position, size);
    // Append may take only part of a piece when the buffer fills up; draining frees room for the
    // rest.
    while (!rest.empty()) {
      // Drained after every append, the reader always has room.
      const size_t taken = reader.Append(rest);
      // Taking nothing would repeat this loop forever, so it is reported and the lines so far are
      // returned.
      if (taken == 0) {
        ADD_FAILURE() << "no room at stream position " << position;
        return lines;
      }
      rest.remove_prefix(taken);
      position += taken;
      Drain(reader, lines);
    }
  }
  Drain(reader, lines);
  return lines;
}

std::vector<std::string> ReadAll(const std::string& stream) { return ReadAll(stream, {4096}); }

// Meant for bytes that fit in whole. Next is called once, so further lines stay buffered.
Status NextOf(LineReader& reader, const std::string& bytes, std::string& line) {
  EXPECT_EQ(reader.Append(bytes), bytes.size());
  return reader.Next(line);
}

struct LineCase {
  const char* name;
  std::string stream;
  std::vector<std::string> lines;
};

// Only the CR right before the LF is dropped: abc, CR, CR, LF gives abc and one CR. The case with
// a zero byte passes explicit lengths, since a string built from a plain literal would end at the
// zero.
const LineCase kLineCases[] = {
    {"CrLf", "abc\r\n", {"abc"}},
    {"BareLf", "abc\n", {"abc"}},
    {"CrCrLfKeepsOneCr", "abc\r\r\n", {"abc\r"}},
    {"CrInTheMiddleStays", "a\rb\r\n", {"a\rb"}},
    {"LoneCrIsNoLineEnd", "abc\r", {}},
    {"EmptyLines", "\r\n\n", {"", ""}},
    {"NoLfYet", "abc", {}},
    {"ManyLinesInOneAppend", "one\r\ntwo\nthree\r\n\r\nfive\r\nsix", {"one", "two", "three", "", "five"}},
    {"ZeroBytesKept", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
};

class LineReaderCaseTest : public testing::TestWithParam<LineCase> {};

TEST_P(LineReaderCaseTest, InOneAppend) {
  EXPECT_EQ(ReadAll(GetParam().stream), GetParam().lines);
}

// CR and LF now arrive in separate appends, so a trailing CR must wait in the buffer until the
// next byte decides about it.
TEST_P(LineReaderCaseTest, ByteByByte) {
  EXPECT_EQ(ReadAll(GetParam().stream, {1}), GetParam().lines);
}

TEST_P(LineReaderCaseTest, SplitAtEveryPoint) {
  const std::string& stream = GetParam().stream;
  for (size_t split = 1; split < stream.size(); ++split) {
    EXPECT_EQ(ReadAll(stream, {split, stream.size()}), GetParam().lines) << "split at " << split;
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, LineReaderCaseTest, testing::ValuesIn(kLineCases),
                         [](const testing::TestParamInfo<LineCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(LineReaderTest, LongestBase64BodyWithCrIsRead) {
  LineReader reader;
  std::string line;
  // 16380 is the largest multiple of four that still fits with its CR: 16384 and a CR would be
  // 16385 bytes, one over the limit.
  EXPECT_EQ(NextOf(reader, std::string(16380, 'A') + "\r\n", line), Status::kLine);
  EXPECT_EQ(line, std::string(16380, 'A'));
}

TEST(LineReaderTest, LimitCountsTheCr) {
  struct Case {
    const char* name;
    std::string bytesBeforeLf;
    Status status;
  };
  const Case cases[] = {
      {"16384 bytes", std::string(16384, 'x'), Status::kLine},
      {"16383 bytes and CR", std::string(16383, 'x') + "\r", Status::kLine},
      {"16385 bytes", std::string(16385, 'x'), Status::kTooLong},
      {"16384 bytes and CR", std::string(16384, 'x') + "\r", Status::kTooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineReader reader;
    const std::string stream = c.bytesBeforeLf + "\n";
    const size_t taken = reader.Append(stream);
    std::string line;
    EXPECT_EQ(reader.Next(line), c.status);
    if (c.status == Status::kLine) {
      EXPECT_EQ(taken, stream.size());
      EXPECT_EQ(line, std::string(16383, 'x') + (c.bytesBeforeLf.back() == '\r' ? "" : "x"));
    } else {
      // Both too-long streams have 16386 bytes with their LF, which finds no room in a buffer of
      // 16385.
      EXPECT_EQ(taken, kCapacity);
      EXPECT_EQ(reader.Space(), 0u);
    }
  }
}

TEST(LineReaderTest, TooManyBufferedBytesWithoutLfIsTooLong) {
  LineReader reader;
  std::string line;
  // The next byte may still be the LF, so 16384 bytes without one are not yet too long.
  EXPECT_EQ(NextOf(reader, std::string(16384, 'x'), line), Status::kNeedMore);
  EXPECT_EQ(reader.Space(), 1u);
  EXPECT_EQ(NextOf(reader, "x", line), Status::kTooLong);
  // It stays until skipped.
  EXPECT_EQ(reader.Next(line), Status::kTooLong);
  EXPECT_EQ(reader.Append("more"), 0u);
  EXPECT_EQ(reader.Buffered(), kCapacity);
}

TEST(LineReaderTest, LimitAppliesToEachLineAfterEarlierOnes) {
  // The earlier short lines must not count against the long one: the
  // buffer moves its bytes to the front to make room.
  std::string stream = "a\r\nbb\r\n" + std::string(16384, 'y') + "\n" + "c\n";
  EXPECT_EQ(ReadAll(stream), (std::vector<std::string>{"a", "bb", std::string(16384, 'y'), "c"}));
  EXPECT_EQ(ReadAll(stream, {1000}),
            (std::vector<std::string>{"a", "bb", std::string(16384, 'y'), "c"}));
}

TEST(LineReaderTest, SkipLineResynchronisesOnTheNextLine) {
  const std::string stream = std::string(20000, 'z') + "\r\nnext\r\n" +
                             std::string(16385, 'w') + "\nlast\n";
  const std::vector<std::string> expected = {kTooLongMark, "next", kTooLongMark, "last"};
  EXPECT_EQ(ReadAll(stream), expected);
  EXPECT_EQ(ReadAll(stream, {1}), expected);
  // The first piece fills the buffer and the second ends right before the CR LF (16385 + 3615 =
  // 20000), so skipping has to carry over into a new piece.
  EXPECT_EQ(ReadAll(stream, {16385, 3615, 3}), expected);
}

TEST(LineReaderTest, SkipLineDropsCommittedBytesUpToTheLf) {
  LineReader reader;
  std::string line;
  ASSERT_EQ(NextOf(reader, std::string(kCapacity, 'q'), line), Status::kTooLong);
  reader.SkipLine();
  EXPECT_EQ(reader.Buffered(), 0u);
  ASSERT_EQ(reader.Space(), kCapacity);

  // Writes straight into the reader's free room and then declares the bytes; Space is the upper
  // limit for one write.
  auto commit = [&reader](const std::string& bytes) {
    ASSERT_GE(reader.Space(), bytes.size());
    std::memcpy(reader.Tail(), bytes.data(), bytes.size());
    reader.Commit(bytes.size());
  };
  commit("still the long line");
  EXPECT_EQ(reader.Buffered(), 0u);
  EXPECT_EQ(reader.Next(line), Status::kNeedMore);
  commit("end\r\nfirst\r\nsec");
  // The bytes up to the LF after "end" are gone; "first", CR, LF and "sec" remain: 5 + 2 + 3 = 10.
  EXPECT_EQ(reader.Buffered(), 10u);
  EXPECT_EQ(reader.Next(line), Status::kLine);
  EXPECT_EQ(line, "first");
  EXPECT_EQ(reader.Next(line), Status::kNeedMore);
  commit("ond\n");
  EXPECT_EQ(reader.Next(line), Status::kLine);
  EXPECT_EQ(line, "second");
}

TEST(LineReaderTest, AppendWhileSkippingCountsDroppedBytesAsTaken) {
  LineReader reader;
  std::string line;
  ASSERT_EQ(NextOf(reader, std::string(kCapacity, 'q'), line), Status::kTooLong);
  reader.SkipLine();
  // A caller such as ReadAll takes a return of 0 for a full reader, so bytes that are thrown away
  // have to be counted.
  EXPECT_EQ(reader.Append("qqqq"), 4u);
  EXPECT_EQ(reader.Buffered(), 0u);
  EXPECT_EQ(reader.Append("q\nok\n"), 5u);
  EXPECT_EQ(reader.Next(line), Status::kLine);
  EXPECT_EQ(line, "ok");
}

TEST(LineReaderTest, ClearDropsBufferedBytesAndEndsSkipping) {
  LineReader reader;
  std::string line;
  reader.Append("partial");
  reader.Clear();
  EXPECT_EQ(reader.Buffered(), 0u);
  EXPECT_EQ(NextOf(reader, "whole\n", line), Status::kLine);
  EXPECT_EQ(line, "whole");

  ASSERT_EQ(NextOf(reader, std::string(kCapacity, 'q'), line), Status::kTooLong);
  reader.SkipLine();
  reader.Clear();
  // If Clear left the skipping on, this line would be swallowed as the rest of the long one.
  EXPECT_EQ(NextOf(reader, "kept\n", line), Status::kLine);
  EXPECT_EQ(line, "kept");
}

// The lines a stream holds, cut the way the reader must cut them.
std::vector<std::string> ExpectedLines(const std::string& stream) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t lf = stream.find('\n'); lf != std::string::npos; lf = stream.find('\n', start)) {
    std::string line = stream.substr(start, lf - start);
    // Measured before the CR is removed, because the limit counts it.
    if (line.size() > kMaxLineLength) {
      lines.push_back(kTooLongMark);
    } else {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    start = lf + 1;
  }
  // A last line without its LF is reported once it is over the limit; a shorter one is still
  // waiting and gives nothing.
  if (stream.size() - start > kMaxLineLength) lines.push_back(kTooLongMark);
  return lines;
}

TEST(LineReaderTest, RandomStreamsInRandomPiecesThroughTailAndCommit) {
  // The fixed seed repeats the same streams on each run with the same standard library, so a
  // failing round can be reproduced.
  std::mt19937 random(31337);
  std::uniform_int_distribution<int> kind(0, 9);
  std::uniform_int_distribution<size_t> shortLength(0, 40);
  // Lies around the limit of 16384, so long lines fall on both sides of it.
  std::uniform_int_distribution<size_t> longLength(16370, 16400);
  std::uniform_int_distribution<size_t> pieceSize(1, 9000);
  for (int round = 0; round < 20; ++round) {
    std::string stream;
    for (int i = 0; i < 200; ++i) {
      const size_t length = kind(random) == 0 ? longLength(random) : shortLength(random);
      std::string line(length, 'b');
      if (kind(random) < 3 && length > 0) line.back() = '\r';
      // From length 3 on, length / 2 is not the last index, so this CR does not stand before the
      // LF and has to stay in the line.
      if (kind(random) == 0 && length > 2) line[length / 2] = '\r';
      stream += line + "\n";
    }
    SCOPED_TRACE(round);

    LineReader reader;
    std::vector<std::string> lines;
    size_t position = 0;
    while (position < stream.size()) {
      const size_t space = reader.Space();
      // A full buffer either holds a complete line or is too long, and Drain removes both, so
      // there must be room again.
      ASSERT_GT(space, 0u);
      const size_t size = std::min({pieceSize(random), space, stream.size() - position});
      std::memcpy(reader.Tail(), stream.data() + position, size);
      reader.Commit(size);
      position += size;
      ASSERT_LE(reader.Buffered(), kCapacity);
      Drain(reader, lines);
    }
    EXPECT_EQ(lines, ExpectedLines(stream));
  }
}

}  // namespace
}  // namespace yoriba
