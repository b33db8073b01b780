#include "net/broadcast_log.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <sys/mman.h>

namespace yoriba {
namespace {

// Large enough that a sender rarely needs more than two pieces, small
// enough that an idle room keeps little.
constexpr size_t kBlockSize = 64 * 1024;

// Blocks are mapped, not taken from the heap: the heap keeps freed blocks
// of the connection threads' arenas, while a stopped room, or one whose
// laggard was ended, should give the memory back. Pages are only resident
// once written.
char* MapBlock(size_t capacity) {
  void* bytes = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (bytes == MAP_FAILED) throw std::bad_alloc();
  return static_cast<char*>(bytes);
}

}  // namespace

BroadcastLog::Block::Block(uint64_t start, size_t capacity)
    : start(start), capacity_(capacity), bytes_(MapBlock(capacity)), end_(start) {}

BroadcastLog::Block::~Block() {
  // A guest far behind may hold the head of a long chain: free it in a
  // loop, not by a destructor per block nested on a small stack. A block
  // that someone else still holds stops the loop.
  std::shared_ptr<Block> rest = std::move(next_);
  while (rest && rest.use_count() == 1) rest = std::move(rest->next_);
  munmap(bytes_, capacity_);
}

BroadcastLog::BroadcastLog() : tail_(std::make_shared<Block>(0, kBlockSize)) {}

void BroadcastLog::AppendLine(std::string_view text) {
  const size_t size = text.size() + 2;
  uint64_t end = tail_->end_.load(std::memory_order_relaxed);
  if (end - tail_->start + size > tail_->capacity_) {
    auto next = std::make_shared<Block>(end, std::max(kBlockSize, size));
    tail_->next_ = next;
    tail_ = std::move(next);
  }
  char* at = tail_->bytes_ + (end - tail_->start);
  std::memcpy(at, text.data(), text.size());
  at[text.size()] = '\r';
  at[text.size() + 1] = '\n';
  end += size;
  tail_->end_.store(end, std::memory_order_release);
  end_.store(end, std::memory_order_release);
}

}  // namespace yoriba
