/*
 * Checks that Trim takes bytes from 0x00 to 0x20 off both ends and leaves the inside alone. The
 * rows run as separate tests and pin the limit from both sides, including bytes above 0x7f, which
 * a signed char would make negative.
 */
#include "text/trim.h"

#include <gtest/gtest.h>

#include <string>

namespace yoriba {
namespace {

struct TrimCase {
  const char* name;
  std::string text;
  std::string expected;
};

class TrimRemoves : public testing::TestWithParam<TrimCase> {};

TEST_P(TrimRemoves, BlanksAndControlBytesAtBothEnds) {
  EXPECT_EQ(Trim(GetParam().text), GetParam().expected);
}

// 0x20 goes and 0x21, the exclamation mark, stays, so "\x21!\x21" comes back whole. The full-width
// blank is two bytes above the limit and is kept. Its literal is split before "a" because a hex
// escape would otherwise swallow that letter as another digit.
INSTANTIATE_TEST_SUITE_P(
    Table, TrimRemoves,
    testing::Values(
        TrimCase{"Empty", "", ""},
        TrimCase{"NothingToTrim", "abc", "abc"},
        TrimCase{"BlanksBothEnds", "  abc  ", "abc"},
        TrimCase{"InnerBlanksKept", " a b  c ", "a b  c"},
        TrimCase{"CrLf", "hello\r\n", "hello"},
        TrimCase{"TabsAndNewlines", "\t\n hi \t", "hi"},
        TrimCase{"ZeroBytes", std::string("\0x\0", 3), "x"},
        TrimCase{"AllControlBytes", std::string("\x01\x02\x1f\x20\x0b\x0c", 6), ""},
        TrimCase{"BlanksOnly", "    ", ""},
        TrimCase{"ByteAfterBlankKept", "\x21!\x21", "!!!"},
        TrimCase{"DeleteByteKept", " \x7f ", "\x7f"},
        TrimCase{"FullWidthBlankKept", " \x81\x40" "a" "\x81\x40 ", "\x81\x40" "a" "\x81\x40"},
        // "あ": the high bytes must not be read as negative, hence control.
        TrimCase{"HighBytesKept", "\t\x82\xa0\t", "\x82\xa0"},
        TrimCase{"HalfWidthKatakanaKept", "\xb7\xc0", "\xb7\xc0"},
        TrimCase{"TrailByteIsBackslash", " \x95\x5c ", "\x95\x5c"}),  // "表"
    [](const testing::TestParamInfo<TrimCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace yoriba
