/*
 * Keeps the debug lines that the host hands to its callback, and lets a test count them or wait
 * for one. The callback appends under debugLock_ and wakes the waiters; the query methods take the
 * same lock, so they may run while the host is still writing. Start comes before Connect and
 * LogIn, which use the bound port.
 */
#include "support/recorded_room.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "support/bounded_wait.h"
#include "support/chat_lines.h"
#include "token/token_key.h"

namespace yoriba::test {

RecordedRoom::RecordedRoom(const RoomLimits& limits)
    : host(RoomHost::Callbacks{[](std::string_view) { return true; },
                               [this](std::string line) {
                                 std::lock_guard lock(debugLock_);
                                 debugLines_.push_back(std::move(line));
                                 debugChanged_.notify_all();
                               },
                               [] { return kNow; }},
           limits) {}

void RecordedRoom::Start() { host.Start(0, "127.0.0.1", kDefaultTokenKey); }

std::unique_ptr<TestClient> RecordedRoom::Connect(const char* from) {
  return std::make_unique<TestClient>(TestClient::From{from}, host.BoundPort());
}

std::unique_ptr<TestClient> RecordedRoom::LogIn(const char* from, const std::string& name) {
  auto guest = Connect(from);
  EXPECT_EQ(guest->ReadLine(), Greeting());
  guest->SendLine(name);
  EXPECT_EQ(guest->ReadLine(), Arrival(name));
  // Read here so that the caller's next ReadLine gives what came after the login.
  EXPECT_TRUE(guest->ReadLine());  // the roster
  return guest;
}

std::vector<std::string> RecordedRoom::DebugLines() {
  std::lock_guard lock(debugLock_);
  return debugLines_;
}

size_t RecordedRoom::DebugLinesWith(const std::string& message) {
  std::lock_guard lock(debugLock_);
  // Whole lines are compared, so a line that merely contains message does not count.
  return static_cast<size_t>(std::count(debugLines_.begin(), debugLines_.end(), kNow + " " + message));
}

bool RecordedRoom::WaitForDebugLine(const std::string& message) {
  std::unique_lock lock(debugLock_);
  // The condition is checked before sleeping, so a line recorded before the call counts too; false
  // after kWait.
  return debugChanged_.wait_for(lock, kWait, [&] {
    return std::find(debugLines_.begin(), debugLines_.end(), kNow + " " + message) != debugLines_.end();
  });
}

bool RecordedRoom::WaitForLastDebugLine(const std::string& line) {
  std::unique_lock lock(debugLock_);
  // Here line is the full text, date-time included. A line that was last but is followed by
  // another before this thread looks does not count.
  return debugChanged_.wait_for(lock, kWait, [&] { return !debugLines_.empty() && debugLines_.back() == line; });
}

}  // namespace yoriba::test
