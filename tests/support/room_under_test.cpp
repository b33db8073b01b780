/*
 * Sets up and starts hosts for crowd tests, and counts the guests that have got past login.
 */
#include "support/room_under_test.h"

#include <algorithm>
#include <string>
#include <vector>

#include "protocol/fixed_texts.h"
#include "support/chat_lines.h"
#include "token/token_key.h"

namespace yoriba::test {

RoomLimits CrowdLimits(std::chrono::milliseconds stallLimit, int inputRate) {
  // The two given values are set after WithoutAddressLimits, so they stand whatever that call put
  // there.
  RoomLimits limits = RoomLimits().WithoutAddressLimits();
  limits.stallLimit = stallLimit;
  limits.inputRate = inputRate;
  return limits;
}

std::unique_ptr<RoomHost> StartHost(const RoomLimits& limits) {
  auto host = std::make_unique<RoomHost>(
      RoomHost::Callbacks{[](std::string_view) { return true; }, [](std::string) {}, [] { return std::string(kNow); }},
      limits);
  host->Start(0, "127.0.0.1", kDefaultTokenKey);
  return host;
}

size_t LoggedIn(const RoomHost& host) {
  const std::vector<std::string> names = host.RosterNames();
  // Works on one snapshot of the roster: with three entries, one of them still kLoggingIn, the
  // result is 2.
  return static_cast<size_t>(std::count_if(names.begin(), names.end(),
                                            [](const std::string& name) { return name != kLoggingIn; }));
}

}  // namespace yoriba::test
