#include "host/roster_schedule.h"

#include <algorithm>

namespace yoriba {

void RosterSchedule::Changed(bool untilQueued) {
  {
    MutexLock lock(lock_);
    const uint64_t change = ++changes_;
    const RosterPace::Answer answer = pace_.Ask(RosterPace::Clock::now());
    switch (answer.turn) {
      case RosterPace::Turn::kNow:
        break;
      case RosterPace::Turn::kAt:
        while (RosterPace::Clock::now() < answer.at) queued_.WaitUntil(lock_, answer.at);
        pace_.Building();
        break;
      case RosterPace::Turn::kTaken:
        // The waiting sender reads the count of changes after this one.
        if (untilQueued) {
          while (shown_ < change) queued_.Wait(lock_);
        }
        return;
    }
  }
  Send();
}

void RosterSchedule::Send() {
  MutexLock sending(sendLock_);
  uint64_t covered;
  {
    MutexLock lock(lock_);
    covered = changes_;  // every change counted so far is in the room the roster is built from
  }
  send_();
  MutexLock lock(lock_);
  shown_ = std::max(shown_, covered);
  queued_.SignalAll();
}

}  // namespace yoriba
