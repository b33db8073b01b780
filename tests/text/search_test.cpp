/*
 * Checks the one-based byte search Pos and the byte extraction Copy against two tables. Both count
 * positions from one, so a position that Pos returns can serve as the start for Copy, and 0 is
 * left over to mean that nothing was found. Each table row becomes a test of its own through a
 * parameterised suite, and the row's name ends the test's name.
 */
#include "text/search.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace yoriba {
namespace {

struct PosCase {
  // Goes into the test's name, so it must be unique in the table and hold no blanks or
  // punctuation.
  const char* name;
  std::string pattern;
  std::string text;
  int expected;
};

class PosFinds : public testing::TestWithParam<PosCase> {};

TEST_P(PosFinds, FirstOccurrenceFromOne) {
  EXPECT_EQ(Pos(GetParam().pattern, GetParam().text), GetParam().expected);
}

// Positions count bytes, not characters: four high bytes precede the colon in CountsBytes, so it
// stands at 5. The strings with a zero byte are built with an explicit length, as a plain literal
// would end at that byte.
INSTANTIATE_TEST_SUITE_P(
    Table, PosFinds,
    testing::Values(
        PosCase{"AtStart", "@", "@CLIENTS:a", 1},
        PosCase{"InMiddle", ":", "@CLIENTS:a", 9},
        PosCase{"AtEnd", "a", "@CLIENTS:a", 10},
        PosCase{"FirstOfSeveral", "ab", "xabab", 2},
        PosCase{"WholeText", "abc", "abc", 1},
        PosCase{"NotFound", "z", "abc", 0},
        PosCase{"PatternLongerThanText", "abcd", "abc", 0},
        PosCase{"EmptyPattern", "", "abc", 0},
        PosCase{"EmptyText", "a", "", 0},
        PosCase{"BothEmpty", "", "", 0},
        PosCase{"CountsBytes", ":", "\x96\xbc\x96\xb3:x", 5},
        PosCase{"FindsZeroByte", std::string("\0", 1), std::string("ab\0c", 4), 3}),
    [](const testing::TestParamInfo<PosCase>& info) { return std::string(info.param.name); });

struct CopyCase {
  const char* name;
  std::string text;
  int start;
  int count;
  std::string expected;
};

class CopyExtracts : public testing::TestWithParam<CopyCase> {};

TEST_P(CopyExtracts, BytesFromStart) {
  EXPECT_EQ(Copy(GetParam().text, GetParam().start, GetParam().count), GetParam().expected);
}

// A start below one moves to one without shortening the count: start -5 with count 2 still gives
// "ab". With start 2 and INT_MAX the sum of both would overflow an int, yet the five remaining
// bytes must come back.
INSTANTIATE_TEST_SUITE_P(
    Table, CopyExtracts,
    testing::Values(
        CopyCase{"FromFirst", "abcdef", 1, 3, "abc"},
        CopyCase{"FromMiddle", "abcdef", 3, 2, "cd"},
        CopyCase{"ToEnd", "abcdef", 4, 3, "def"},
        CopyCase{"CountPastEnd", "abcdef", 4, 100, "def"},
        CopyCase{"CountIntMax", "abcdef", 2, INT_MAX, "bcdef"},
        CopyCase{"StartZeroCountsAsOne", "abcdef", 0, 2, "ab"},
        CopyCase{"StartNegativeCountsAsOne", "abcdef", -5, 2, "ab"},
        CopyCase{"StartIntMinCountsAsOne", "abcdef", INT_MIN, 1, "a"},
        CopyCase{"LastByte", "abcdef", 6, 1, "f"},
        CopyCase{"StartJustPastEnd", "abcdef", 7, 1, ""},
        CopyCase{"StartFarPastEnd", "abcdef", 1000, 1, ""},
        CopyCase{"CountZero", "abcdef", 2, 0, ""},
        CopyCase{"CountNegative", "abcdef", 2, -1, ""},
        CopyCase{"EmptyText", "", 1, 5, ""},
        CopyCase{"KeepsZeroBytes", std::string("a\0b", 3), 1, 3, std::string("a\0b", 3)}),
    [](const testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace yoriba
