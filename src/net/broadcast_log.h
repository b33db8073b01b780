#pragma once

// The lines written to every connection, each stored once: an append-only
// stream of bytes (every line with its CR LF) kept in blocks. A connection
// keeps only its place in the stream. Whenever a block fills, and whenever
// readers leave, the blocks at the front that no place lies in any more are
// let go of, so the log holds what its slowest reader still needs and a
// block more.
//
// One thread appends at a time (the log's own lock orders them); any number
// read at once without a lock: the bytes up to End() are written once and
// never change.

#include <sys/uio.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>

#include "sync/thread_annotations.h"

namespace yoriba {

class BroadcastLog {
 public:
  // Bytes per block; a longer line gets a block of its own size.
  static constexpr size_t kBlockBytes = 64 * 1024;

  class Block;
  // A reader's place: its position in the whole stream and the block that
  // holds it (or, at the very end of a full block, the block before).
  struct Cursor {
    std::shared_ptr<const Block> block;
    uint64_t position = 0;
  };

  BroadcastLog();

  // Appends text + CR LF; true when that started a new block.
  bool Append(std::string_view text) EXCLUDES(appendLock_);
  // Lets go of the blocks at the front that no reader is in any more (but
  // the one being filled); for after readers have left.
  void LetGoOfUnread() EXCLUDES(appendLock_);
  // Where the stream ends: every byte before it can be read.
  uint64_t End() const { return end_.load(std::memory_order_acquire); }
  // A place at the end, for a reader that begins now.
  Cursor CursorAtEnd() const EXCLUDES(appendLock_);

  // Describes the bytes from cursor up to until (at most End() as read
  // before the call) in parts, at most maxParts of them and about maxBytes:
  // the count of parts filled.
  static size_t Gather(const Cursor& cursor, uint64_t until, iovec* parts, size_t maxParts, size_t maxBytes);
  // Moves cursor on by bytes that End() covers.
  static void Advance(Cursor& cursor, uint64_t bytes);

 private:
  void LetGoOfUnreadLocked() REQUIRES(appendLock_);

  // Orders the appenders. Taken under the listener's connection-list lock
  // (and alone by a writer letting go of blocks); nothing is taken under it.
  mutable Mutex appendLock_;
  // Every block still held, oldest first; the last is being filled. Nobody
  // can come to hold a block again once no cursor holds it, and a block
  // goes only from here, so letting go of one never goes down a chain.
  std::deque<std::shared_ptr<Block>> blocks_ GUARDED_BY(appendLock_);
  std::atomic<uint64_t> end_{0};
};

class BroadcastLog::Block {
 public:
  Block(uint64_t start, size_t capacity);
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

 private:
  friend class BroadcastLog;

  const uint64_t start_;  // the position of its first byte in the stream
  const size_t capacity_;
  const std::unique_ptr<char[]> bytes_;
  // Bytes written; the appender alone writes it, readers use only what
  // the log's end covers.
  std::atomic<size_t> used_{0};
  // Set once, before the log's end passes this block, so that a reader
  // that has read that end sees it; sealed_ says that it is set.
  std::shared_ptr<Block> next_;
  std::atomic<bool> sealed_{false};
};

}  // namespace yoriba
