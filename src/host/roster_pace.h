#pragma once

// When the roster goes out while guests come and go: the first change at
// once, then at most one roster per interval, always built after the last
// change. A roster per change would send the whole list to everyone for
// every arrival and departure, output that grows with the square of the
// guests. Not thread-safe: the room guards it.

#include <chrono>
#include <optional>

namespace yoriba {

class RosterPace {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kInterval{250};

  enum class Turn {
    kNow,    // the caller sends the roster now
    kAt,     // the caller sends it at the time given, calling Building first
    kTaken,  // a caller told kAt has yet to build it, and it will show this change
  };
  struct Answer {
    Turn turn;
    Clock::time_point at;  // for kAt
  };

  // A change asks for a roster.
  Answer Ask(Clock::time_point now);
  // The caller told kAt builds the roster: a change from now on needs
  // another.
  void Building();

 private:
  std::optional<Clock::time_point> last_;  // when the last roster went, or is to go
  bool waiting_ = false;
};

}  // namespace yoriba
