/*
 * Queues one connection's own lines and sending orders under a lock, and keeps its backlog in two
 * atomics that Behind reads without it. Changes raise changed_; Take lowers it and hands lines and
 * orders to the writer, whose Sent calls then bring the backlog down.
 */
#include "net/connection_outbox.h"

namespace yoriba {
namespace {

size_t BytesOf(const std::deque<ConnectionOutbox::OwnLine>& lines) {
  size_t bytes = 0;
  for (const ConnectionOutbox::OwnLine& line : lines) bytes += line.bytes.size();
  return bytes;
}

}  // namespace

ConnectionOutbox::Added ConnectionOutbox::Add(std::string_view line, uint64_t at, size_t limit) {
  MutexLock lock(lock_);
  if (orders_.closeAt || closed_) return Added::kClosed;
  // The 2 is the CR LF: 90 bytes behind with a limit of 100, a line of 8 still fits and one of 9
  // is refused.
  if (Behind(at) + line.size() + 2 > limit) return Added::kOverLimit;
  std::string bytes;
  bytes.reserve(line.size() + 2);
  bytes.append(line).append("\r\n");
  ownBytes_.fetch_add(bytes.size(), std::memory_order_relaxed);
  lines_.push_back(OwnLine{at, std::move(bytes)});
  changed_.store(true, std::memory_order_release);
  return Added::kAdded;
}

uint64_t ConnectionOutbox::Behind(uint64_t logEnd) const {
  const uint64_t sent = sent_.load(std::memory_order_relaxed);
  // A logEnd older than the last report can lie below sent; the unsigned difference would wrap, so
  // it counts as zero.
  return (logEnd > sent ? logEnd - sent : 0) + ownBytes_.load(std::memory_order_relaxed);
}

bool ConnectionOutbox::Held() const {
  MutexLock lock(lock_);
  return orders_.held;
}

void ConnectionOutbox::Hold() {
  MutexLock lock(lock_);
  orders_.held = true;
  changed_.store(true, std::memory_order_release);
}

void ConnectionOutbox::Unhold(std::optional<uint64_t> dropTo) {
  MutexLock lock(lock_);
  orders_.held = false;
  if (dropTo) {
    // Covers only lines still queued here; the writer subtracts those it has taken, through Sent,
    // when it follows skipTo.
    ownBytes_.fetch_sub(BytesOf(lines_), std::memory_order_relaxed);
    lines_.clear();
    orders_.skipTo = dropTo;
    sent_.store(*dropTo, std::memory_order_relaxed);
  }
  changed_.store(true, std::memory_order_release);
}

void ConnectionOutbox::CloseAt(uint64_t at) {
  MutexLock lock(lock_);
  if (orders_.closeAt || closed_) return;
  orders_.closeAt = at;
  changed_.store(true, std::memory_order_release);
}

void ConnectionOutbox::Close() {
  MutexLock lock(lock_);
  ownBytes_.fetch_sub(BytesOf(lines_), std::memory_order_relaxed);
  lines_.clear();
  closed_ = true;
  changed_.store(true, std::memory_order_release);
}

ConnectionOutbox::Orders ConnectionOutbox::Take(std::deque<OwnLine>& lines) {
  MutexLock lock(lock_);
  changed_.store(false, std::memory_order_relaxed);
  for (OwnLine& line : lines_) lines.push_back(std::move(line));
  lines_.clear();
  Orders orders = orders_;
  // Handed over once, or the next Take would drop newer lines too; held and closeAt stay in force.
  orders_.skipTo.reset();
  return orders;
}

void ConnectionOutbox::Sent(uint64_t position, size_t ownBytes) {
  sent_.store(position, std::memory_order_relaxed);
  if (ownBytes > 0) ownBytes_.fetch_sub(ownBytes, std::memory_order_relaxed);
}

}  // namespace yoriba
