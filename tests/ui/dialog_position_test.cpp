/*
 * Checks the arithmetic that centres a dialog over its owner and then moves it right or down if it
 * would start before the screen's top left corner.
 */
#include "ui/dialog_position.h"

#include <gtest/gtest.h>

namespace yoriba {
namespace {

TEST(CentredDialogPosition, CentresOverTheOwnerAndStaysOnScreen) {
  struct Case {
    const char* name;
    QRect owner;
    QSize dialog;
    QPoint screenTopLeft;
    QPoint expected;
  };
  // Centred gives x = 100 + (633 - 327) / 2 = 253 and y = 50 + 351 / 2 = 225. OwnerOffTheLeft
  // comes to x = -447 and is raised to 0.
  const Case cases[] = {
      {"Centred", {100, 50, 633, 481}, {327, 130}, {0, 0}, {253, 225}},
      {"OddDifferenceRoundsTowardsZero", {0, 0, 10, 10}, {7, 7}, {-100, -100}, {1, 1}},
      {"OwnerOffTheLeft", {-600, 100, 633, 481}, {327, 130}, {0, 0}, {0, 275}},
      {"OwnerAboveTheTop", {100, -400, 633, 481}, {327, 130}, {0, 0}, {253, 0}},
      {"DialogLargerThanOwner", {0, 0, 100, 100}, {327, 130}, {0, 0}, {0, 0}},
      {"NegativeScreenOrigin", {-1000, -500, 633, 481}, {327, 130}, {-1280, -600}, {-847, -325}},
      {"OffTheRightIsLeftAlone", {2000, 100, 633, 481}, {327, 130}, {0, 0}, {2153, 275}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CentredDialogPosition(c.owner, c.dialog, c.screenTopLeft), c.expected);
  }
}

}  // namespace
}  // namespace yoriba
