#pragma once

// The lines written to every connection, kept once for all of them: a chain
// of byte blocks that grows at its end, read by each connection's sender
// from its own position. A broadcast costs one append however many
// connections there are, and a sender hands a whole stretch of lines to its
// socket as one or two pieces.
//
// Positions count bytes from the start of the log. Appends happen under
// the listener's connection-list lock; the sender reads without it: End()
// publishes the bytes (and the links between blocks) before it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace yoriba {

class BroadcastLog {
 public:
  class Block {
   public:
    Block(uint64_t start, size_t capacity);  // throws std::bad_alloc
    ~Block();  // lets go of the rest of the chain without recursing
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    const uint64_t start;  // position of the first byte
    // Position after the last byte written. A block whose end a reader
    // has passed while the log's end lies beyond has its next one linked.
    uint64_t End() const { return end_.load(std::memory_order_acquire); }
    const char* At(uint64_t position) const { return bytes_ + (position - start); }
    // Only for a reader that holds a position in [End(), log end).
    const std::shared_ptr<Block>& Next() const { return next_; }

   private:
    friend class BroadcastLog;
    const size_t capacity_;
    char* bytes_;  // mapped for this block alone, so that freeing it gives the memory back at once
    std::atomic<uint64_t> end_;
    std::shared_ptr<Block> next_;  // set once, before any byte beyond this block is published
  };

  BroadcastLog();

  // Appends text + CR LF, whole within one block.
  void AppendLine(std::string_view text);
  // The position after the last published byte.
  uint64_t End() const { return end_.load(std::memory_order_acquire); }
  // The block a reader starting at End() begins with; keeps it alive.
  std::shared_ptr<Block> Tail() const { return tail_; }

 private:
  std::shared_ptr<Block> tail_;
  std::atomic<uint64_t> end_{0};
};

}  // namespace yoriba
