// When rosters go out as guests come and go.

#include "host/roster_pace.h"

#include <gtest/gtest.h>

namespace yoriba {
namespace {

using Clock = RosterPace::Clock;
using std::chrono::milliseconds;
using Turn = RosterPace::Turn;

const Clock::time_point kStart = Clock::time_point() + std::chrono::hours(1);

TEST(RosterPaceTest, TheFirstChangeGoesAtOnceAndAChangeAfterAQuietIntervalToo) {
  RosterPace pace;
  EXPECT_EQ(pace.Ask(kStart).turn, Turn::kNow);
  EXPECT_EQ(pace.Ask(kStart + milliseconds(250)).turn, Turn::kNow);
  EXPECT_EQ(pace.Ask(kStart + milliseconds(900)).turn, Turn::kNow);
}

TEST(RosterPaceTest, ChangesWithinTheIntervalShareOneLaterRoster) {
  RosterPace pace;
  ASSERT_EQ(pace.Ask(kStart).turn, Turn::kNow);
  const RosterPace::Answer second = pace.Ask(kStart + milliseconds(10));
  EXPECT_EQ(second.turn, Turn::kAt);
  EXPECT_EQ(second.at, kStart + milliseconds(250));
  // Until that roster is built, it will show every further change.
  EXPECT_EQ(pace.Ask(kStart + milliseconds(20)).turn, Turn::kTaken);
  EXPECT_EQ(pace.Ask(kStart + milliseconds(240)).turn, Turn::kTaken);
  pace.Building();
  // A change while it is being sent needs one more, an interval later.
  const RosterPace::Answer third = pace.Ask(kStart + milliseconds(251));
  EXPECT_EQ(third.turn, Turn::kAt);
  EXPECT_EQ(third.at, kStart + milliseconds(500));
}

TEST(RosterPaceTest, UnderSteadyChurnOneRosterAnIntervalGoes) {
  RosterPace pace;
  int sent = 0;
  bool waiting = false;
  Clock::time_point due = kStart;
  for (int ms = 0; ms < 10000; ++ms) {
    const Clock::time_point now = kStart + milliseconds(ms);
    if (waiting && now >= due) {
      pace.Building();
      ++sent;
      waiting = false;
    }
    const RosterPace::Answer answer = pace.Ask(now);  // a change every millisecond
    if (answer.turn == Turn::kNow) ++sent;
    if (answer.turn == Turn::kAt) {
      waiting = true;
      due = answer.at;
    }
  }
  EXPECT_LE(sent, 10000 / 250 + 1);
  EXPECT_GE(sent, 10000 / 250 - 1);
}

}  // namespace
}  // namespace yoriba
