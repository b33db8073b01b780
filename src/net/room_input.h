#pragma once

// What the room as a whole takes in. Every line read is written to every
// guest, so input costs the writers as many times over as there are
// guests: however many addresses speak, together they get no more than a
// room-wide budget of lines and bytes, each address an equal part of it
// (rate and burst) for every address that spoke lately, so an address's
// part shrinks as more speak. And while the writers are behind guests
// that are taking what they are sent, nothing more is read until they
// catch up. Any thread holding no lock: looking at the writers takes the
// listener's connection-list lock.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "net/line_pacer.h"
#include "sync/thread_annotations.h"

namespace yoriba {

class RoomInput {
 public:
  using Clock = LinePacer::Clock;

  // 0 turns a budget off.
  struct Settings {
    int linesPerSecond = 0;
    int lineBurst = 1;
    int bytesPerSecond = 0;
    int byteBurst = 1;
    // Reading waits while the writers are further behind than this.
    size_t behindLimit = 0;
  };
  // An address counts as speaking this long after it last asked for input.
  static constexpr std::chrono::seconds kSpeakingWindow{2};
  // How long a reader waits before asking again while the writers are
  // behind, and how often the writers' lag is looked at.
  static constexpr std::chrono::milliseconds kBehindLook{20};

  explicit RoomInput(const Settings& settings) : settings_(settings) {}

  const Settings& Budget() const { return settings_; }

  // How far behind the writers are: the most bytes written to all that a
  // guest whose socket has room is still owed. Set once, before any reader
  // asks; it may take the listener's locks.
  void SetWritersBehind(std::function<uint64_t()> behind) { writersBehind_ = std::move(behind); }
  // True while reading is to wait for the writers.
  bool WritersBehind(Clock::time_point now);

  // A number for a new address, unique for the life of the room.
  uint64_t NewSpeaker() { return lastSpeaker_.fetch_add(1) + 1; }
  // The speaker asks for input at now: the number of addresses speaking,
  // itself among them.
  size_t Speaking(uint64_t speaker, Clock::time_point now) EXCLUDES(speakersLock_);

 private:
  const Settings settings_;
  std::function<uint64_t()> writersBehind_;

  // One reader at a time looks at the writers' lag, the one that moves the
  // time of the last look on; the others go by that look.
  std::atomic<Clock::rep> lastLook_{0};
  std::atomic<bool> behind_{false};

  std::atomic<uint64_t> lastSpeaker_{0};
  // A leaf, taken alone by readers.
  Mutex speakersLock_;
  std::unordered_map<uint64_t, Clock::time_point> lastSpoke_ GUARDED_BY(speakersLock_);
  Clock::time_point lastPrune_ GUARDED_BY(speakersLock_){};
};

}  // namespace yoriba
