/*
 * Turns a steady-clock deadline into a poll timeout and into a checking loop whose pause is one
 * process-wide function that can be swapped.
 */
#include "support/bounded_wait.h"

#include <thread>
#include <utility>

namespace yoriba::test {
namespace {

using Clock = std::chrono::steady_clock;

std::function<void(std::chrono::milliseconds)>& Pause() {
  static std::function<void(std::chrono::milliseconds)> pause = [](std::chrono::milliseconds length) {
    std::this_thread::sleep_for(length);
  };
  return pause;
}

}  // namespace

int RemainingMs(Clock::time_point deadline) {
  // Rounding up keeps a last fraction of a millisecond from becoming 0, which would make poll()
  // return at once: 0.3 ms left gives 1.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  while (!condition()) {
    // The condition comes first, so even a wait of 0 gets one check.
    if (Clock::now() > deadline) return false;
    Pause()(std::chrono::milliseconds(5));
  }
  return true;
}

void SetWaitPause(std::function<void(std::chrono::milliseconds)> pause) { Pause() = std::move(pause); }

}  // namespace yoriba::test
