#pragma once

// Prints debug lines (Shift-JIS) as UTF-8 on a stream, one per line, from a
// thread of its own: whoever hands a line over only queues it and never
// waits for the stream. The queue is bounded: while the stream does not
// keep up, lines past the bound are dropped, and one line printed later
// says how many. The stream is written past its stdio buffer, so a
// stream nobody reads never holds up the end: the printer gives up on
// what is left after a short while.

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <string>
#include <thread>

#include "sync/thread_annotations.h"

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
  void HandOver(std::string line) EXCLUDES(lock_);

 private:
  void PrintLoop() EXCLUDES(lock_);
  // Writes all of text unless the printer gives up first; false then.
  bool Write(const std::string& text) EXCLUDES(lock_);
  // What was dropped, said in one line at the queue's end.
  void QueueDroppedCount() REQUIRES(lock_);

  const int fd_;
  // A leaf: lines are handed over under the room's locks, and nothing is
  // taken under it.
  Mutex lock_;
  CondVar changed_;
  std::deque<std::string> queue_ GUARDED_BY(lock_);
  size_t dropped_ GUARDED_BY(lock_) = 0;  // lines dropped since the last one queued
  bool printing_ GUARDED_BY(lock_) = false;  // a line taken from the queue is being written
  bool closing_ GUARDED_BY(lock_) = false;
  bool givingUp_ GUARDED_BY(lock_) = false;
  std::thread thread_;
};

}  // namespace yoriba
