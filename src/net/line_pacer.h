#pragma once

// Paces the lines taken from one connection: at most linesPerSecond on
// average, with up to burst lines at once after a quiet spell (a token
// bucket kept as the time the next line is due). Pure arithmetic on the
// times it is given; the caller does the waiting.

#include <chrono>

namespace yoriba {

class LinePacer {
 public:
  using Clock = std::chrono::steady_clock;

  // linesPerSecond 0 takes every line at once; burst is at least 1.
  LinePacer(int linesPerSecond, int burst);

  // Zero when a line may be taken at now (and counts it as taken);
  // otherwise how long to wait before asking again.
  Clock::duration Take(Clock::time_point now);

 private:
  Clock::duration interval_{0};   // one line's share of a second
  Clock::duration tolerance_{0};  // how far ahead of its due time a burst may run
  Clock::time_point due_{};       // when the next line is due at the steady rate
};

}  // namespace yoriba
