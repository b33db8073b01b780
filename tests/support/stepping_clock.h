#pragma once

// A tick clock for counting instead of timing: it moves on by step each time
// it is read, so that a tick of the poll handles RoomGuest::kTickBudget / step
// lines (rounded up) when that many are waiting. A step of zero never ends a
// tick: it handles every complete line there is.

#include <chrono>
#include <memory>

#include "guest/room_guest.h"

namespace yoriba::test {

inline RoomGuest::TickClock SteppingClock(std::chrono::steady_clock::duration step) {
  auto now = std::make_shared<std::chrono::steady_clock::time_point>();
  return [now, step] { return *now += step; };
}

// The step that lets a tick handle linesPerTick lines.
inline std::chrono::steady_clock::duration StepFor(int linesPerTick) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(RoomGuest::kTickBudget) /
         linesPerTick;
}

}  // namespace yoriba::test
