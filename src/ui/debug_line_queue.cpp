#include "ui/debug_line_queue.h"

namespace yoriba {

bool DebugLineQueue::Push(std::string line) {
  MutexLock lock(lock_);
  lines_.push_back(std::move(line));
  return lines_.size() == 1;
}

std::vector<std::string> DebugLineQueue::TakeAll() {
  MutexLock lock(lock_);
  std::vector<std::string> taken;
  taken.swap(lines_);
  return taken;
}

}  // namespace yoriba
