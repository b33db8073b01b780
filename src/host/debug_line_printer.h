#pragma once

// Prints debug lines (Shift-JIS) as UTF-8 on a stream, one per line, each
// flushed at once, from a thread of its own: whoever hands a line over only
// queues it and never waits for the stream.

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace yoriba {

class DebugLinePrinter {
 public:
  explicit DebugLinePrinter(std::FILE* stream);
  ~DebugLinePrinter();  // prints what is queued, then ends the thread
  DebugLinePrinter(const DebugLinePrinter&) = delete;
  DebugLinePrinter& operator=(const DebugLinePrinter&) = delete;

  // Queues one line; lines are printed in the order of these calls.
  void HandOver(std::string line);

 private:
  void PrintLoop();

  std::FILE* const stream_;
  std::mutex lock_;  // guards queue_ and closing_
  std::condition_variable queued_;
  std::deque<std::string> queue_;
  bool closing_ = false;
  std::thread thread_;
};

}  // namespace yoriba
