#include "net/line_pacer.h"

#include <algorithm>

namespace yoriba {

LinePacer::LinePacer(int linesPerSecond, int burst) {
  if (linesPerSecond <= 0) return;
  interval_ = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / linesPerSecond;
  tolerance_ = interval_ * (std::max(burst, 1) - 1);
}

LinePacer::Clock::duration LinePacer::Take(Clock::time_point now) {
  if (interval_ == Clock::duration::zero()) return Clock::duration::zero();
  const Clock::time_point earliest = due_ - tolerance_;
  if (now < earliest) return earliest - now;
  due_ = std::max(due_, now) + interval_;
  return Clock::duration::zero();
}

}  // namespace yoriba
