#pragma once

// Carries the host's debug lines from any thread to the user-interface
// thread in the order they were handed over. Handing over never waits for
// the user-interface thread: the lock is held only to add or take lines.

#include <string>
#include <vector>

#include "sync/thread_annotations.h"

namespace yoriba {

class DebugLineQueue {
 public:
  // True when the queue was empty, i.e. the reader needs a wake-up.
  bool Push(std::string line) EXCLUDES(lock_);
  // Every line handed over so far, oldest first; the queue is then empty.
  std::vector<std::string> TakeAll() EXCLUDES(lock_);

 private:
  // A leaf: handed over to under the room's roster-send and board locks,
  // nothing is taken under it.
  Mutex lock_;
  std::vector<std::string> lines_ GUARDED_BY(lock_);
};

}  // namespace yoriba
