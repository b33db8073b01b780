/*
 * Answers readers on many threads from shared state: the writers' lag from atomics, the number of
 * speakers from a map under its lock.
 */
#include "net/room_input.h"


namespace yoriba {

bool RoomInput::WritersBehind(Clock::time_point now) {
  if (settings_.behindLimit == 0 || !writersBehind_) return false;
  const Clock::rep at = now.time_since_epoch().count();
  Clock::rep last = lastLook_.load();
  // When several threads find the last look too old, the exchange lets one of them through; the
  // rest return the stored answer.
  if (at - last >= std::chrono::duration_cast<Clock::duration>(kBehindLook).count() &&
      lastLook_.compare_exchange_strong(last, at)) {
    behind_.store(writersBehind_() > settings_.behindLimit);
  }
  return behind_.load();
}

size_t RoomInput::Speaking(uint64_t speaker, Clock::time_point now) {
  MutexLock lock(speakersLock_);
  // Entered before the pruning, so the result is at least 1.
  lastSpoke_[speaker] = now;
  // Those silent for the window are let go of, a few times a window.
  if (now - lastPrune_ >= kSpeakingWindow / 8) {
    lastPrune_ = now;
    std::erase_if(lastSpoke_, [now](const auto& item) { return now - item.second >= kSpeakingWindow; });
  }
  return lastSpoke_.size();
}

}  // namespace yoriba
