#include "net/line_pacer.h"

#include <chrono>
#include <vector>

#include <gtest/gtest.h>

namespace yoriba {
namespace {

using std::chrono::milliseconds;
using Clock = LinePacer::Clock;

// Asks at the given moments (ms after a start) and tells the wait of each.
std::vector<long long> WaitsAt(LinePacer& pacer, const std::vector<int>& moments) {
  const Clock::time_point start = Clock::now();
  std::vector<long long> waits;
  for (const int at : moments) {
    waits.push_back(std::chrono::duration_cast<milliseconds>(pacer.Take(start + milliseconds(at))).count());
  }
  return waits;
}

TEST(LinePacerTest, NoRateTakesEveryLineAtOnce) {
  LinePacer pacer(0, 1);
  EXPECT_EQ(WaitsAt(pacer, {0, 0, 0, 0, 0}), std::vector<long long>(5, 0));
}

TEST(LinePacerTest, ABurstGoesAtOnceThenLinesFollowAtTheRate) {
  LinePacer pacer(10, 3);  // one line per 100 ms
  // Three at once; the fourth must wait 100 ms, and is taken when asked again then.
  EXPECT_EQ(WaitsAt(pacer, {0, 0, 0, 0}), (std::vector<long long>{0, 0, 0, 100}));
}

TEST(LinePacerTest, TakingALineWhenDueMovesTheNextOneOnByOneInterval) {
  LinePacer pacer(10, 1);
  EXPECT_EQ(WaitsAt(pacer, {0, 50, 100, 150, 200}), (std::vector<long long>{0, 50, 0, 50, 0}));
}

TEST(LinePacerTest, AQuietSpellRefillsTheBurstButNoMore) {
  LinePacer pacer(10, 2);
  // After 10 s of quiet only two lines go at once, not a hundred.
  EXPECT_EQ(WaitsAt(pacer, {0, 0, 10000, 10000, 10000}), (std::vector<long long>{0, 0, 0, 0, 100}));
}

}  // namespace
}  // namespace yoriba
