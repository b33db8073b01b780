// The board's pen keys and width steps.

#include "whiteboard/pen_choices.h"

#include <gtest/gtest.h>

#include <optional>

namespace yoriba {
namespace {

// Runs a table of key presses through PenAfterKey, each row giving the pen held before and the pen
// expected after. Digits 1 to 8 and E change the colour and leave the width alone, while the
// brackets do the reverse. Widths step through 1, 3, 6 and 12, and an unlisted width moves to the
// nearest step in that direction: 4 becomes 6 or 3. At either end the same pen comes back, whereas
// a key without a meaning gives nullopt.
TEST(PenChoices, KeysPickColoursWidthsAndTheEraser) {
  struct Case {
    const char* name;
    char key;
    PenStyle before;
    std::optional<PenStyle> after;
  };
  const Case cases[] = {
      {"1 is black", '1', {0xFF0000, 6}, PenStyle{0x000000, 6}},
      {"2 is the eraser", '2', {0xFF0000, 3}, PenStyle{0xFFFFFF, 3}},
      {"3 is red", '3', {0x000000, 1}, PenStyle{0xFF0000, 1}},
      {"8 is purple", '8', {0x000000, 12}, PenStyle{0x800080, 12}},
      {"E is the eraser", 'E', {0x0000FF, 12}, PenStyle{0xFFFFFF, 12}},
      {"e too", 'e', {0x0000FF, 1}, PenStyle{0xFFFFFF, 1}},
      {"] widens", ']', {0x000000, 1}, PenStyle{0x000000, 3}},
      {"] from 6 to 12", ']', {0x008000, 6}, PenStyle{0x008000, 12}},
      {"] stops at 12", ']', {0x008000, 12}, PenStyle{0x008000, 12}},
      {"[ narrows", '[', {0x000000, 12}, PenStyle{0x000000, 6}},
      {"[ stops at 1", '[', {0x000000, 1}, PenStyle{0x000000, 1}},
      {"] from an unlisted width", ']', {0x123456, 4}, PenStyle{0x123456, 6}},
      {"[ from an unlisted width", '[', {0x123456, 4}, PenStyle{0x123456, 3}},
      {"[ from beyond the list", '[', {0x123456, 32}, PenStyle{0x123456, 12}},
      {"0 is nothing", '0', {0x000000, 1}, std::nullopt},
      {"9 is nothing", '9', {0x000000, 1}, std::nullopt},
      {"a letter is nothing", 'r', {0x000000, 1}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PenAfterKey(c.key, c.before), c.after);
  }
}

}  // namespace
}  // namespace yoriba
