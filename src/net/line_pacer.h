#pragma once

// Paces what is taken from a sender: at most one unit per interval on
// average, with up to burst units at once after a quiet spell (a token
// bucket kept as the time the next unit is due). A unit is a line, a byte
// or a connection, as the owner counts. Pure arithmetic on the times it is
// given; the caller does the waiting.

#include <chrono>
#include <cstddef>

namespace yoriba {

class LinePacer {
 public:
  using Clock = std::chrono::steady_clock;

  // perSecond 0 takes everything at once; burst is at least 1.
  LinePacer(int perSecond, int burst);
  // One unit per interval; a zero interval takes everything at once.
  LinePacer(Clock::duration interval, int burst);

  // How long to wait before units may be taken at now; zero when they may.
  Clock::duration Wait(Clock::time_point now) const;
  // Counts units as taken at now; call when Wait gave zero.
  void Count(Clock::time_point now, size_t units);
  // Zero when units may be taken at now (and counts them as taken);
  // otherwise how long to wait before asking again.
  Clock::duration Take(Clock::time_point now, size_t units = 1);
  // True when the whole burst is there again at now: the pacer is then
  // no different from a new one.
  bool Full(Clock::time_point now) const { return due_ <= now; }

 private:
  Clock::duration interval_{0};   // one unit's share of the time
  Clock::duration tolerance_{0};  // how far ahead of its due time a burst may run
  Clock::time_point due_{};       // when the next unit is due at the steady rate
};

}  // namespace yoriba
