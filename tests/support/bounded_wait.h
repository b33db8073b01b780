#pragma once

// Bounded waits for tests: every wait ends at a deadline, so that a fault
// fails the test instead of hanging it. One unit (milliseconds) and one
// default deadline, which grows under a sanitizer: the waits end as soon as
// their condition holds, so only a failing test waits the whole deadline.

#include <chrono>
#include <functional>

namespace yoriba::test {

// Under a sanitizer every thread runs several times slower, and the process
// keeps freed memory (quarantine, shadow), so memory figures are reported
// but not judged.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

inline constexpr std::chrono::milliseconds kWait{kSanitized ? 20000 : 5000};

// What is left of deadline in whole milliseconds (rounded up, never
// negative), in the form poll() takes.
int RemainingMs(std::chrono::steady_clock::time_point deadline);

// Checks condition every few milliseconds until it holds; false when it
// still does not after wait. Between checks it pauses the way the program
// asks: it sleeps, or in a program with widgets processes their events (see
// SetWaitPause), so that timers, sockets and boxes of the user interface run
// while a test waits for them.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds wait = kWait);

// How WaitUntil pauses between checks from now on; a test main that owns an
// application object sets it once, before any test runs.
void SetWaitPause(std::function<void(std::chrono::milliseconds)> pause);

}  // namespace yoriba::test
