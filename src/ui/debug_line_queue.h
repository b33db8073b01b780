#pragma once

// Carries the host's debug lines from any thread to the user-interface
// thread in the order they were handed over. Handing over never waits for
// the user-interface thread: the lock is held only to add or take lines.
// Bounded like the headless host's printer: while the window does not keep
// up, lines past the bound are dropped, and the next take says how many.

#include <cstddef>
#include <string>
#include <vector>

#include "sync/thread_annotations.h"

namespace yoriba {

class DebugLineQueue {
 public:
  static constexpr size_t kLimit = 10000;  // lines waiting

  // True when the queue was empty, i.e. the reader needs a wake-up.
  bool Push(std::string line) EXCLUDES(lock_);
  // Every line handed over so far, oldest first; the queue is then empty.
  std::vector<std::string> TakeAll() EXCLUDES(lock_);

 private:
  // A leaf: handed over to under the room's roster-send and board locks,
  // nothing is taken under it.
  Mutex lock_;
  std::vector<std::string> lines_ GUARDED_BY(lock_);
  size_t dropped_ GUARDED_BY(lock_) = 0;  // since the last take
};

}  // namespace yoriba
