#pragma once

// Bounded waits for tests: every wait ends at a deadline, so that a fault
// fails the test instead of hanging it.

#include <chrono>
#include <functional>
#include <thread>

namespace yoriba::test {

inline constexpr std::chrono::milliseconds kWait{3000};

// What is left of deadline in whole milliseconds (rounded up, never
// negative), in the form poll() takes.
inline int RemainingMs(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Checks condition every few milliseconds until it holds; false when it
// still does not after wait.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds wait = kWait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace yoriba::test
