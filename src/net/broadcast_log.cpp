#include "net/broadcast_log.h"

#include <algorithm>
#include <cstring>

namespace yoriba {
namespace {

// Large enough that a sender rarely needs more than two pieces, small
// enough that an idle room keeps little.
constexpr size_t kBlockSize = 64 * 1024;

}  // namespace

BroadcastLog::Block::Block(uint64_t start, size_t capacity)
    : start(start), capacity_(capacity), bytes_(new char[capacity]), end_(start) {}

BroadcastLog::Block::~Block() {
  // A guest far behind may hold the head of a long chain: free it in a
  // loop, not by a destructor per block nested on a small stack. A block
  // that someone else still holds stops the loop.
  std::shared_ptr<Block> rest = std::move(next_);
  while (rest && rest.use_count() == 1) rest = std::move(rest->next_);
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
  char* at = tail_->bytes_.get() + (end - tail_->start);
  std::memcpy(at, text.data(), text.size());
  at[text.size()] = '\r';
  at[text.size() + 1] = '\n';
  end += size;
  tail_->end_.store(end, std::memory_order_release);
  end_.store(end, std::memory_order_release);
}

}  // namespace yoriba
