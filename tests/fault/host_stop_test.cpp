// Stopping a room that 500 guests are connected to: the stop procedure has
// 5 seconds for every connection to end (it fails with "Terminate Thread
// Timeout" otherwise), no guest hears of the departures it causes, and the
// host gives back its threads, descriptors and memory.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/roster_book.h"
#include "net/socket_error.h"
#include "protocol/fixed_texts.h"
#include "support/bounded_wait.h"
#include "support/chat_lines.h"
#include "support/guest_swarm.h"
#include "support/process_figures.h"
#include "support/room_under_test.h"

namespace yoriba {
namespace {

using namespace std::chrono_literals;
using namespace test;
using Clock = std::chrono::steady_clock;

TEST(HostStopTest, StoppingWithFiveHundredGuestsEndsEveryConnectionWithinFiveSeconds) {
  constexpr size_t kGuests = 500;
  RaiseDescriptorLimit();
  const size_t startKiB = HeapInUseKiB();
  const size_t startDescriptors = OpenDescriptors();
  // A sanitizer starts a helper thread of its own with the first thread the
  // process makes: let that happen before counting.
  std::thread([] {}).join();
  const size_t startThreads = RunningThreads();
  size_t busyKiB = 0;
  size_t busyThreads = 0;
  double stopSeconds = 0;
  {
    auto host = StartHost(CrowdLimits(kStallLimit));
    GuestSwarm swarm(host->BoundPort());
    // Half of them log in; the other half stay silent, the first few of
    // them listed as "Logging In" (the others free their listed places as
    // they log in), the rest unlisted. Each has been greeted.
    swarm.Arrive(kGuests, [](size_t g) { return g % 2 == 0 ? "guest" + std::to_string(g) : std::string(); },
                 60s);
    ASSERT_EQ(swarm.FailedConnects(), 0u);
    ASSERT_TRUE(swarm.PumpUntil(
        [&] {
          for (size_t g = 0; g < kGuests; ++g) {
            if (swarm.Lines(g).empty()) return false;
          }
          return host->RosterNames().size() == kGuests / 2 + RosterBook::kListedPlaceholders &&
                 LoggedIn(*host) == kGuests / 2;
        },
        60s))
        << host->RosterNames().size() << " listed, " << LoggedIn(*host) << " logged in";

    // Some chat, and let every line arrive before the stop.
    std::vector<std::string> entries;
    for (size_t g = 0; g < kGuests; g += 50) {
      swarm.SendLine(g, "before the stop");
      entries.push_back(Entry("guest" + std::to_string(g), "before the stop"));
    }
    ASSERT_TRUE(swarm.PumpUntil(
        [&] {
          for (const std::string& entry : entries) {
            LineId id;
            if (!swarm.Find(entry, id)) return false;
            for (size_t g = 0; g < kGuests; ++g) {
              if (std::find(swarm.Lines(g).begin(), swarm.Lines(g).end(), id) == swarm.Lines(g).end()) return false;
            }
          }
          return true;
        },
        30s));
    // And whatever else was still on its way (arrivals, rosters): wait until
    // nothing new has come for a while.
    ASSERT_TRUE(swarm.PumpUntilQuiet(200ms, 30s));
    std::vector<size_t> before;
    for (size_t g = 0; g < kGuests; ++g) before.push_back(swarm.Lines(g).size());
    busyKiB = HeapInUseKiB();
    busyThreads = RunningThreads();
    EXPECT_GE(busyThreads, startThreads + kGuests);  // one thread per connection

    const auto stopStarted = Clock::now();
    bool stopped = false;
    ASSERT_NO_THROW(stopped = host->StopHosting()) << "the connections did not end within 5 s";
    stopSeconds = std::chrono::duration<double>(Clock::now() - stopStarted).count();
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(host->Active());
    EXPECT_TRUE(host->RosterNames().empty());

    ASSERT_TRUE(swarm.PumpUntil(
        [&] {
          for (size_t g = 0; g < kGuests; ++g) {
            if (!swarm.Ended(g)) return false;
          }
          return true;
        },
        10s));
    // Every guest read that the room closes, and nothing after it: the stop
    // closed every connection before any departure was broadcast.
    const std::string closing = Entry(kHostVoice, kRoomClosed);
    size_t toldClosing = 0;
    size_t heardOtherwise = 0;
    for (size_t g = 0; g < kGuests; ++g) {
      for (size_t line = before[g]; line < swarm.Lines(g).size(); ++line) {
        ++(swarm.Text(swarm.Lines(g)[line]) == closing && line + 1 == swarm.Lines(g).size() ? toldClosing
                                                                                                : heardOtherwise);
      }
    }
    EXPECT_EQ(toldClosing, kGuests);
    EXPECT_EQ(heardOtherwise, 0u);
    EXPECT_EQ(swarm.BadLines(), 0u);
  }
  const size_t endKiB = HeapInUseKiB();
  // A joined thread may still be listed for a moment while the system
  // finishes it.
  EXPECT_TRUE(WaitUntil([&] { return RunningThreads() == startThreads; }))
      << RunningThreads() << " threads after, " << startThreads << " before";
  std::printf("[ figures  ] stop with %zu guests took %.3f s; heap in use %zu KiB before, %zu KiB "
              "with the guests, %zu KiB after; descriptors %zu before, %zu after; threads %zu before, "
              "%zu with the guests, %zu after\n",
              kGuests, stopSeconds, startKiB, busyKiB, endKiB, startDescriptors, OpenDescriptors(), startThreads,
              busyThreads, RunningThreads());
  EXPECT_EQ(OpenDescriptors(), startDescriptors);
  if (!kSanitized) {
    EXPECT_LT(endKiB, startKiB + 16 * 1024);
  }
}

}  // namespace
}  // namespace yoriba
