#include "net/broadcast_log.h"

#include <algorithm>
#include <cstring>

namespace yoriba {

BroadcastLog::Block::Block(uint64_t start, size_t capacity)
    : start_(start), capacity_(capacity), bytes_(new char[capacity]) {}

BroadcastLog::BroadcastLog() { blocks_.push_back(std::make_shared<Block>(0, kBlockBytes)); }

bool BroadcastLog::Append(std::string_view text) {
  const size_t size = text.size() + 2;
  MutexLock lock(appendLock_);
  Block* block = blocks_.back().get();
  size_t used = block->used_.load(std::memory_order_relaxed);
  bool started = false;
  if (block->capacity_ - used < size) {
    auto next = std::make_shared<Block>(block->start_ + used, std::max(size, kBlockBytes));
    block->next_ = next;
    block->sealed_.store(true, std::memory_order_release);
    blocks_.push_back(std::move(next));
    block = blocks_.back().get();
    used = 0;
    started = true;
    LetGoOfUnreadLocked();
  }
  char* to = block->bytes_.get() + used;
  std::memcpy(to, text.data(), text.size());
  to[text.size()] = '\r';
  to[text.size() + 1] = '\n';
  block->used_.store(used + size, std::memory_order_relaxed);
  // Publishes the bytes, the block's size and its link at once.
  end_.store(block->start_ + used + size, std::memory_order_release);
  return started;
}

void BroadcastLog::LetGoOfUnread() {
  MutexLock lock(appendLock_);
  LetGoOfUnreadLocked();
}

void BroadcastLog::LetGoOfUnreadLocked() {
  // Held here alone: no cursor is in it, and none can come back to it.
  while (blocks_.size() > 1 && blocks_.front().use_count() == 1) blocks_.pop_front();
}

BroadcastLog::Cursor BroadcastLog::CursorAtEnd() const {
  MutexLock lock(appendLock_);
  const std::shared_ptr<Block>& tail = blocks_.back();
  return Cursor{tail, tail->start_ + tail->used_.load(std::memory_order_relaxed)};
}

size_t BroadcastLog::Gather(const Cursor& cursor, uint64_t until, iovec* parts, size_t maxParts,
                            size_t maxBytes) {
  size_t count = 0;
  size_t gathered = 0;
  uint64_t position = cursor.position;
  const Block* block = cursor.block.get();
  while (position < until && count < maxParts && gathered < maxBytes) {
    const uint64_t blockEnd = block->start_ + block->used_.load(std::memory_order_relaxed);
    if (position == blockEnd) {
      block = block->next_.get();  // until lies beyond: the link is set
      continue;
    }
    const size_t length = static_cast<size_t>(std::min({blockEnd, until, position + (maxBytes - gathered)}) - position);
    parts[count].iov_base = block->bytes_.get() + (position - block->start_);
    parts[count].iov_len = length;
    ++count;
    gathered += length;
    position += length;
  }
  return count;
}

void BroadcastLog::Advance(Cursor& cursor, uint64_t bytes) {
  cursor.position += bytes;
  for (;;) {
    const Block& block = *cursor.block;
    // Sealed first: a block's size is final only once it is sealed, and the
    // appender may add to it between the two looks.
    if (!block.sealed_.load(std::memory_order_acquire)) return;
    if (cursor.position < block.start_ + block.used_.load(std::memory_order_relaxed)) return;
    cursor.block = block.next_;  // drops the block behind, if nobody else reads it
  }
}

}  // namespace yoriba
