// Errors of drawing received stroke pieces: what they carry for the debug
// log, and when they open the error box instead (counted on a clock the
// test moves, never timed).

#include "guest/drawing_error.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "guest/error_box_pace.h"
#include "guest/received_text.h"
#include "guest/tick_changes.h"
#include "recording_view.h"

namespace yoriba {
namespace {

using namespace std::chrono_literals;
using testing::RecordingView;

TEST(DrawingError, ComesFromAPieceThatDoesNotDrawWithItsMessageAndPayload) {
  RecordingView view;
  TickChanges changes(view);
  view.drawError = "'x' is not a valid integer value";
  try {
    ActOnReceivedText("@ DRAW : 1:2:x: ", changes);
    ADD_FAILURE() << "no error";
  } catch (const DrawingError& error) {
    EXPECT_EQ(std::string(error.what()), "'x' is not a valid integer value");
    EXPECT_EQ(error.DebugLineMessage(), "'x' is not a valid integer value @DRAW:1:2:x:");
  }
}

TEST(DrawingError, TheDebugLineShowsThePayloadsFirstBytes) {
  const std::string first(DrawingError::kShownPayloadBytes, '7');
  struct Case {
    const char* name;
    std::string payload;
    std::string shown;
  };
  const Case cases[] = {
      {"empty", "", "m @DRAW:"},
      {"exactly the shown length", first, "m @DRAW:" + first},
      {"one byte more", first + ":", "m @DRAW:" + first + "..."},
      {"a long payload", first + std::string(16000, ':'), "m @DRAW:" + first + "..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DrawingError("m", c.payload).DebugLineMessage(), c.shown) << c.name;
  }
}

class ErrorBoxPaceTest : public ::testing::Test {
 protected:
  std::chrono::steady_clock::time_point now{};
  ErrorBoxPace pace{[this] { return now; }};

  // Lets an error come at the current time: "box" or "log".
  std::string Error() {
    if (!pace.OpensBox()) return "log";
    pace.BoxClosed();
    return "box";
  }
};

TEST_F(ErrorBoxPaceTest, TheFirstErrorOpensTheBoxAndThoseRightAfterItsClosingGoToTheLog) {
  EXPECT_EQ(Error(), "box");
  for (int i = 0; i < 49; ++i) EXPECT_EQ(Error(), "log") << i;
  now += ErrorBoxPace::kQuietTime;
  EXPECT_EQ(Error(), "box");
  EXPECT_EQ(Error(), "log");
}

TEST_F(ErrorBoxPaceTest, TheQuietTimeCountsFromTheClosingOfTheBoxNotItsOpening) {
  ASSERT_TRUE(pace.OpensBox());
  now += 1h;  // the box stays open as long as the user leaves it
  pace.BoxClosed();
  now += 9s;
  EXPECT_EQ(Error(), "log");
}

TEST_F(ErrorBoxPaceTest, ErrorsThatKeepComingKeepTheBoxAwayUntilTheyPauseForTheQuietTime) {
  EXPECT_EQ(Error(), "box");
  // One error every 9 s for a few minutes: never a box.
  for (int i = 0; i < 30; ++i) {
    now += 9s;
    EXPECT_EQ(Error(), "log") << i;
  }
  now += ErrorBoxPace::kQuietTime - 1ns;
  EXPECT_EQ(Error(), "log");
  now += ErrorBoxPace::kQuietTime;
  EXPECT_EQ(Error(), "box");
}

}  // namespace
}  // namespace yoriba
