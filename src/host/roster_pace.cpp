/*
 * Keeps the time of the last roster, which may lie ahead: asked 100 ms after one, it answers 150
 * ms later.
 */
#include "host/roster_pace.h"

namespace yoriba {

RosterPace::Answer RosterPace::Ask(Clock::time_point now) {
  if (waiting_) return {Turn::kTaken, {}};
  if (!last_ || now - *last_ >= kInterval) {
    last_ = now;
    return {Turn::kNow, now};
  }
  last_ = *last_ + kInterval;
  waiting_ = true;
  return {Turn::kAt, *last_};
}

void RosterPace::Building() { waiting_ = false; }

}  // namespace yoriba
