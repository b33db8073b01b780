#pragma once

// Prints debug lines (Shift-JIS) as UTF-8 on a stream, one per line, from a
// thread of its own: whoever hands a line over only queues it and never
// waits for the stream. The queue is bounded: while the stream does not
// keep up, lines past the bound are dropped, and one line printed later
// says how many. The stream is written past its stdio buffer, so a
// stream nobody reads never holds up the end: the printer gives up on
// what is left after a short while.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace yoriba {

class DebugLinePrinter {
 public:
  static constexpr size_t kQueueLimit = 10000;  // lines
  // How long the end waits for the stream to take what is queued.
  static constexpr std::chrono::milliseconds kDrainTime{1000};

  explicit DebugLinePrinter(std::FILE* stream);
  // Prints what is queued if the stream takes it within kDrainTime, then
  // ends the thread.
  ~DebugLinePrinter();
  DebugLinePrinter(const DebugLinePrinter&) = delete;
  DebugLinePrinter& operator=(const DebugLinePrinter&) = delete;

  // Queues one line; lines are printed in the order of these calls.
  void HandOver(std::string line);

 private:
  void PrintLoop();
  // Writes all of text unless the printer gives up first; false then.
  bool Write(const std::string& text);

  const int fd_;
  std::mutex lock_;  // guards queue_, dropped_, printing_, closing_ and givingUp_
  std::condition_variable changed_;
  std::deque<std::string> queue_;
  size_t dropped_ = 0;  // lines dropped since the last one queued
  bool printing_ = false;  // a line taken from the queue is being written
  bool closing_ = false;
  bool givingUp_ = false;
  std::thread thread_;
};

}  // namespace yoriba
