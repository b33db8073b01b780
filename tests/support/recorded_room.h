#pragma once

// A room host whose debug lines are kept, with the date-time kNow, and
// guests that connect or log in from a given loopback address. Not
// started, so that a test may set it up first.

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/room_host.h"
#include "support/test_client.h"

namespace yoriba::test {

class RecordedRoom {
 public:
  explicit RecordedRoom(const RoomLimits& limits = RoomLimits());

  // Starts hosting on 127.0.0.1 at a port of the system's choice.
  void Start();
  std::unique_ptr<TestClient> Connect(const char* from);
  // Connects from an address, logs in and reads through its own roster.
  std::unique_ptr<TestClient> LogIn(const char* from, const std::string& name);

  std::vector<std::string> DebugLines();
  // How many debug lines read kNow + " " + message.
  size_t DebugLinesWith(const std::string& message);
  // Waits for a debug line that reads kNow + " " + message.
  bool WaitForDebugLine(const std::string& message);
  // Waits until the last debug line is line.
  bool WaitForLastDebugLine(const std::string& line);

 private:
  std::mutex debugLock_;
  std::condition_variable debugChanged_;
  std::vector<std::string> debugLines_;

 public:
  RoomHost host;  // after what it writes to, so that it goes first
};

}  // namespace yoriba::test
