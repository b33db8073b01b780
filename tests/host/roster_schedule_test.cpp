// Rosters sent from the threads of the connections that changed the room:
// never more than one an interval after the first, always the latest in
// the end, and a newcomer's before it goes on.

#include "host/roster_schedule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace yoriba {
namespace {

using Clock = std::chrono::steady_clock;

// The room stands as a count of changes; a roster shows the count it was built from.
struct Room {
  std::atomic<int> changes{0};
  std::mutex lock;
  std::vector<int> rosters;  // what each queued roster showed, in order

  void Send() {
    const int shown = changes.load();
    std::lock_guard guard(lock);
    rosters.push_back(shown);
  }
  int LastShown() {
    std::lock_guard guard(lock);
    return rosters.empty() ? -1 : rosters.back();
  }
};

TEST(RosterScheduleTest, AChangeInAQuietRoomIsSentAtOnce) {
  Room room;
  RosterSchedule schedule([&room] { room.Send(); });
  room.changes = 1;
  const auto start = Clock::now();
  schedule.Changed(true);
  EXPECT_LT(Clock::now() - start, RosterPace::kInterval);
  EXPECT_EQ(room.LastShown(), 1);
}

TEST(RosterScheduleTest, UnderChurnRostersArePacedAndTheLastShowsEveryChange) {
  Room room;
  RosterSchedule schedule([&room] { room.Send(); });
  constexpr int kThreads = 8;
  constexpr int kChangesEach = 20;
  std::atomic<int> newcomersAhead{0};  // newcomers that went on before a roster showed them
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int k = 0; k < kChangesEach; ++k) {
        const int mine = ++room.changes;
        const bool newcomer = (k + t) % 2 == 0;
        schedule.Changed(newcomer);
        if (newcomer && room.LastShown() < mine) ++newcomersAhead;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  // A change left to a waiting sender is shown before that sender's thread
  // goes on: once all are back, the last roster shows everything.
  for (std::thread& thread : threads) thread.join();
  const auto intervals = (Clock::now() - start) / RosterPace::kInterval;
  EXPECT_EQ(newcomersAhead.load(), 0);
  EXPECT_EQ(room.LastShown(), room.changes.load());
  std::lock_guard guard(room.lock);
  EXPECT_LE(room.rosters.size(), static_cast<size_t>(intervals) + 2);
  EXPECT_TRUE(std::is_sorted(room.rosters.begin(), room.rosters.end()));
}

}  // namespace
}  // namespace yoriba
