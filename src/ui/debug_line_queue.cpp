/*
 * Keeps waiting lines and a count of dropped ones under one mutex; Push fills them, TakeAll resets
 * both.
 */
#include "ui/debug_line_queue.h"

namespace yoriba {

bool DebugLineQueue::Push(std::string line) {
  MutexLock lock(lock_);
  if (lines_.size() >= kLimit) {
    ++dropped_;
    return false;
  }
  lines_.push_back(std::move(line));
  return lines_.size() == 1;
}

std::vector<std::string> DebugLineQueue::TakeAll() {
  MutexLock lock(lock_);
  std::vector<std::string> taken;
  taken.swap(lines_);
  if (dropped_ > 0) {
    // The notice goes last because the dropped lines came after the ones kept.
    taken.push_back("(" + std::to_string(dropped_) + " debug lines dropped: the window did not keep up)");
    dropped_ = 0;
  }
  return taken;
}

}  // namespace yoriba
