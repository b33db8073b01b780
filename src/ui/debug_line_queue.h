#pragma once

// Carries the host's debug lines from any thread to the user-interface
// thread in the order they were handed over. Handing over never waits for
// the user-interface thread: the lock is held only to add or take lines.

#include <mutex>
#include <string>
#include <vector>

namespace yoriba {

class DebugLineQueue {
 public:
  // True when the queue was empty, i.e. the reader needs a wake-up.
  bool Push(std::string line);
  // Every line handed over so far, oldest first; the queue is then empty.
  std::vector<std::string> TakeAll();

 private:
  std::mutex mutex_;  // guards lines_
  std::vector<std::string> lines_;
};

}  // namespace yoriba
