#include "guest/send_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace yoriba {
namespace {

// One key as the platform reports it: the key-down, then its character.
struct Key {
  KeyDown down;
  char32_t character;
};

constexpr Key kEnter{{.enter = true}, U'\r'};
constexpr Key kShiftEnter{{.enter = true, .shift = true}, U'\r'};
constexpr Key kCtrlShiftEnter{{.enter = true, .shift = true, .ctrl = true}, U'\r'};
constexpr Key kAltShiftEnter{{.enter = true, .shift = true, .alt = true}, U'\r'};
constexpr Key kCtrlEnter{{.enter = true, .ctrl = true}, U'\n'};
constexpr Key kShiftA{{.shift = true}, U'A'};
// Shift+Enter whose character is not a carriage return: the note stays.
constexpr Key kShiftEnterWithLf{{.enter = true, .shift = true}, U'\n'};

struct Case {
  const char* name;
  std::vector<Key> keys;
  std::string expected;  // per key: "s" sent and swallowed, "-" passed to the memo
  int tagAfter;
};

TEST(SendKeys, ShiftEnterAloneSends) {
  const Case cases[] = {
      {"EnterAlone", {kEnter}, "-", 0},
      {"ShiftEnter", {kShiftEnter}, "s", 0},
      {"CtrlShiftEnter", {kCtrlShiftEnter}, "-", 0},
      {"AltShiftEnter", {kAltShiftEnter}, "-", 0},
      {"CtrlEnter", {kCtrlEnter}, "-", 0},
      {"ShiftLetter", {kShiftA}, "-", 0},
      {"HeldShiftEnterRepeats", {kShiftEnter, kShiftEnter, kShiftEnter}, "sss", 0},
      {"TextThenShiftEnter", {kShiftA, kEnter, kShiftA, kShiftEnter}, "---s", 0},
      {"NoteWaitsForCarriageReturn", {kShiftEnterWithLf}, "-", 1},
      {"NotedThenPlainEnterSends", {kShiftEnterWithLf, kEnter}, "-s", 0},
      {"NotedThenLetterKeepsNote", {kShiftEnterWithLf, kShiftA}, "--", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int tag = 0;
    std::string got;
    for (const Key& key : c.keys) {
      NoteSendKey(tag, key.down, SendKey::kShiftEnter);
      got += TakeShiftEnter(tag, key.character) ? "s" : "-";
    }
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(tag, c.tagAfter);
  }
}

// Chosen by the user: Enter sends, Shift+Enter breaks the line, and an
// Enter that commits an input method's composition only commits.
TEST(SendKeys, EnterAloneSendsWhenChosen) {
  constexpr Key kComposingEnter{{.enter = true, .composing = true}, U'\r'};
  const Case cases[] = {
      {"EnterAlone", {kEnter}, "s", 0},
      {"ShiftEnterBreaksTheLine", {kShiftEnter}, "-", 0},
      {"ComposingEnterCommitsOnly", {kComposingEnter}, "-", 0},
      {"CtrlEnter", {kCtrlEnter}, "-", 0},
      {"TextThenEnter", {kShiftA, kShiftEnter, kShiftA, kEnter}, "---s", 0},
      {"CompositionThenEnter", {kComposingEnter, kEnter}, "-s", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int tag = 0;
    std::string got;
    for (const Key& key : c.keys) {
      NoteSendKey(tag, key.down, SendKey::kEnter);
      got += TakeShiftEnter(tag, key.character) ? "s" : "-";
    }
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(tag, c.tagAfter);
  }
}

TEST(SendKeys, TagIsClearedBeforeTheSendRuns) {
  int tag = 0;
  NoteSendKey(tag, kShiftEnter.down, SendKey::kShiftEnter);
  ASSERT_TRUE(TakeShiftEnter(tag, U'\r'));
  // The caller's send may fail now; nothing is left noted.
  EXPECT_EQ(tag, 0);
  EXPECT_FALSE(TakeShiftEnter(tag, U'\r'));
}

}  // namespace
}  // namespace yoriba
