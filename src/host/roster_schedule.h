#pragma once

// Sends the room's roster at RosterPace's pace, from the threads of the
// connections whose change asked for it: the first change sends at once;
// one within the interval after a roster waits in its own thread for the
// interval's end and then sends one roster for every change made
// meanwhile; the changes after that leave it to that thread. A newcomer
// waits until a roster that lists it is queued, so that it reads its
// arrival, a roster with its name, then the board, in that order.

#include <cstdint>
#include <functional>

#include "host/roster_pace.h"
#include "sync/thread_annotations.h"

namespace yoriba {

class RosterSchedule {
 public:
  // send builds the roster from the room as it is at the call and queues
  // it for everyone; never waits for a socket.
  explicit RosterSchedule(std::function<void()> send) : send_(std::move(send)) {}

  // After a change to the roster, with no lock of the room held. With
  // untilQueued, returns only once a roster built after the change is
  // queued.
  void Changed(bool untilQueued) EXCLUDES(lock_, sendLock_);

 private:
  void Send() EXCLUDES(lock_, sendLock_);

  const std::function<void()> send_;
  // Held while a roster is built and queued, so that rosters go out in the
  // order they were built: two at once could otherwise be queued crosswise
  // and leave everyone with a roster older than the last. Taken before lock_.
  Mutex sendLock_ ACQUIRED_BEFORE(lock_);
  Mutex lock_;
  CondVar queued_;  // a roster went out, or a waiting sender's time may have come
  RosterPace pace_ GUARDED_BY(lock_);
  uint64_t changes_ GUARDED_BY(lock_) = 0;  // counted from the start
  uint64_t shown_ GUARDED_BY(lock_) = 0;    // changes that a queued roster shows
};

}  // namespace yoriba
