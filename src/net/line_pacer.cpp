/*
 * Turns a rate into the time between units and keeps one due time, which Count moves on and Wait
 * compares with now; Take joins the two and leaves the state alone when it has to refuse.
 */
#include "net/line_pacer.h"

#include <algorithm>

namespace yoriba {

LinePacer::LinePacer(int perSecond, int burst)
    : LinePacer(perSecond <= 0 ? Clock::duration::zero()
                               : std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / perSecond,
                burst) {}

LinePacer::LinePacer(Clock::duration interval, int burst) {
  if (interval <= Clock::duration::zero()) return;
  interval_ = interval;
  // At 20 per second with a burst of 100 this is 99 * 50 ms = 4950 ms: a rested pacer passes 100
  // single units at one instant and makes the next wait 50 ms.
  tolerance_ = interval_ * (std::max(burst, 1) - 1);
}

LinePacer::Clock::duration LinePacer::Wait(Clock::time_point now) const {
  if (interval_ == Clock::duration::zero()) return Clock::duration::zero();
  const Clock::time_point earliest = due_ - tolerance_;
  return now < earliest ? earliest - now : Clock::duration::zero();
}

void LinePacer::Count(Clock::time_point now, size_t units) {
  if (interval_ == Clock::duration::zero()) return;
  // Starting from now when due_ has passed keeps a long silence from saving up more than the
  // burst.
  due_ = std::max(due_, now) + interval_ * static_cast<Clock::rep>(units);
}

LinePacer::Clock::duration LinePacer::Take(Clock::time_point now, size_t units) {
  const Clock::duration wait = Wait(now);
  if (wait == Clock::duration::zero()) Count(now, units);
  return wait;
}

}  // namespace yoriba
