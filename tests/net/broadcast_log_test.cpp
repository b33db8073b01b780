// The broadcast log: every reader reads the stream exactly as appended,
// whatever pieces it reads in, and blocks go once nobody reads them.

#include "net/broadcast_log.h"

#include <sys/uio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace yoriba {
namespace {

// Reads from cursor up to the log's end in sends of at most maxParts parts
// and maxBytes bytes, moving the cursor on.
std::string ReadAll(const BroadcastLog& log, BroadcastLog::Cursor& cursor, size_t maxParts, size_t maxBytes) {
  std::string read;
  const uint64_t end = log.End();
  while (cursor.position < end) {
    iovec parts[8];
    const size_t count = BroadcastLog::Gather(cursor, end, parts, std::min<size_t>(maxParts, 8), maxBytes);
    EXPECT_GT(count, 0u);
    if (count == 0) break;
    size_t bytes = 0;
    for (size_t i = 0; i < count; ++i) {
      read.append(static_cast<const char*>(parts[i].iov_base), parts[i].iov_len);
      bytes += parts[i].iov_len;
    }
    BroadcastLog::Advance(cursor, bytes);
  }
  return read;
}

TEST(BroadcastLogTest, ReadersGetTheStreamAsAppendedWhateverTheirPieces) {
  struct Case {
    const char* name;
    std::vector<size_t> lineSizes;
    size_t maxParts;
    size_t maxBytes;
  };
  const size_t block = BroadcastLog::kBlockBytes;
  const Case cases[] = {
      {"short lines, one block", {0, 5, 64, 1}, 8, 1 << 20},
      {"lines that fill blocks exactly", {block - 2, block - 2, 10}, 8, 1 << 20},
      {"a line longer than a block", {100, 3 * block, 100}, 8, 1 << 20},
      {"many lines over many blocks, small sends", std::vector<size_t>(5000, 97), 3, 1000},
      {"one part per send", std::vector<size_t>(2000, 150), 1, 1 << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BroadcastLog log;
    BroadcastLog::Cursor cursor = log.CursorAtEnd();
    std::string expected;
    for (size_t i = 0; i < c.lineSizes.size(); ++i) {
      const std::string line(c.lineSizes[i], static_cast<char>('a' + i % 26));
      log.Append(line);
      expected += line + "\r\n";
    }
    EXPECT_EQ(log.End(), expected.size());
    EXPECT_EQ(ReadAll(log, cursor, c.maxParts, c.maxBytes), expected);
  }
}

TEST(BroadcastLogTest, AReaderThatBeginsLaterReadsOnlyWhatFollows) {
  BroadcastLog log;
  for (int i = 0; i < 1000; ++i) log.Append(std::string(200, 'o'));  // fills blocks
  BroadcastLog::Cursor late = log.CursorAtEnd();
  log.Append("new");
  EXPECT_EQ(ReadAll(log, late, 8, 1 << 20), "new\r\n");
}

// A reader at the very end of a full block carries on into the next one
// once it exists.
TEST(BroadcastLogTest, AReaderAtTheEndOfAFullBlockFollowsIntoTheNext) {
  BroadcastLog log;
  BroadcastLog::Cursor cursor = log.CursorAtEnd();
  log.Append(std::string(BroadcastLog::kBlockBytes - 2, 'f'));
  ReadAll(log, cursor, 8, 1 << 20);
  EXPECT_TRUE(log.Append("next"));
  EXPECT_EQ(ReadAll(log, cursor, 8, 1 << 20), "next\r\n");
}

TEST(BroadcastLogTest, ABlockGoesOnceNoReaderIsInItOrBehindIt) {
  BroadcastLog log;
  BroadcastLog::Cursor slow = log.CursorAtEnd();
  BroadcastLog::Cursor fast = log.CursorAtEnd();
  const std::weak_ptr<const BroadcastLog::Block> first = slow.block;
  const std::string line(BroadcastLog::kBlockBytes - 2, 'x');
  for (int i = 0; i < 4; ++i) log.Append(line);  // a block each
  ReadAll(log, fast, 8, 1 << 20);
  log.Append(line);
  EXPECT_FALSE(first.expired()) << "the slow reader still needs it";
  ReadAll(log, slow, 8, 1 << 20);
  log.Append(line);
  EXPECT_TRUE(first.expired()) << "gone once the next block filled";
}

// The log of a room whose only reader left: a long run of blocks, all let
// go of once told that readers left, or else when the next block fills.
TEST(BroadcastLogTest, ALongRunOfUnreadBlocksGoesAtOnce) {
  BroadcastLog log;
  auto reader = std::make_unique<BroadcastLog::Cursor>(log.CursorAtEnd());
  const std::weak_ptr<const BroadcastLog::Block> first = reader->block;
  const std::string line(BroadcastLog::kBlockBytes - 2, 'l');
  for (int i = 0; i < 200; ++i) log.Append(line);  // a block each
  reader.reset();
  EXPECT_FALSE(first.expired());
  log.LetGoOfUnread();
  EXPECT_TRUE(first.expired());
  EXPECT_EQ(log.CursorAtEnd().block.use_count(), 2) << "only the block being filled stays";
}

// One appender and readers on other threads, more threads than cores:
// every reader reads the whole stream, in order, while it is being written,
// also when it is stopped between looking at a block and moving on from it
// while the appender fills that block.
TEST(BroadcastLogTest, ReadersOnOtherThreadsReadWhileTheLogIsAppendedTo) {
  // Every line is kLine bytes with its CR LF and one of 26 letters, so that
  // the bytes at any position of the stream are known.
  constexpr size_t kLine = 3000;
  constexpr size_t kLines = 40000;
  std::vector<std::string> lines;
  for (char letter = 'a'; letter <= 'z'; ++letter) lines.push_back(std::string(kLine - 2, letter) + "\r\n");
  // Whether bytes read at position are the stream's.
  const auto readRight = [&](uint64_t position, const char* data, size_t size) {
    while (size > 0) {
      const size_t offset = position % kLine;
      const size_t length = std::min(size, kLine - offset);
      if (std::memcmp(data, lines[(position / kLine) % 26].data() + offset, length) != 0) return false;
      position += length;
      data += length;
      size -= length;
    }
    return true;
  };
  BroadcastLog log;
  std::vector<BroadcastLog::Cursor> cursors(3, log.CursorAtEnd());
  std::atomic<bool> done{false};
  std::vector<int> wrong(cursors.size(), 0);
  std::vector<std::thread> readers;
  for (size_t r = 0; r < cursors.size(); ++r) {
    readers.emplace_back([&, r] {
      BroadcastLog::Cursor& cursor = cursors[r];
      for (;;) {
        const bool last = done.load();
        const uint64_t end = log.End();
        while (cursor.position < end) {
          iovec parts[4];
          const size_t count = BroadcastLog::Gather(cursor, end, parts, 4, 4096);
          size_t bytes = 0;
          for (size_t i = 0; i < count; ++i) {
            if (!readRight(cursor.position + bytes, static_cast<const char*>(parts[i].iov_base), parts[i].iov_len)) {
              ++wrong[r];
            }
            bytes += parts[i].iov_len;
          }
          BroadcastLog::Advance(cursor, bytes);
        }
        if (last) return;
      }
    });
  }
  // Slower than the readers, so that they keep catching up with the end of
  // the block being filled.
  for (size_t i = 0; i < kLines; ++i) {
    log.Append(std::string_view(lines[i % 26]).substr(0, kLine - 2));
    if (i % 16 == 0) std::this_thread::sleep_for(std::chrono::microseconds(1));
  }
  done.store(true);
  for (std::thread& reader : readers) reader.join();
  for (size_t r = 0; r < cursors.size(); ++r) {
    EXPECT_EQ(cursors[r].position, kLines * kLine) << "reader " << r;
    EXPECT_EQ(wrong[r], 0u) << "reader " << r;
  }
}

}  // namespace
}  // namespace yoriba
