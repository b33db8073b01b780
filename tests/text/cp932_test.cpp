/*
 * Pins the conversions between UTF-8, Windows' Shift-JIS and other codesets down to exact bytes.
 * Reversible texts sit in one table that drives both directions; lossy ones sit in a table for
 * each direction, where what cannot be converted becomes a question mark and the text around it
 * survives. The remaining tests cover named source codesets, the error for an unknown one, and
 * several threads converting at once.
 */
#include "text/cp932.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace yoriba {
namespace {

std::string Repeat(const std::string& piece, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += piece;
  return result;
}

// Characters with one form in each code page; both directions must agree.
struct RoundTripCase {
  const char* name;
  std::string utf8;
  std::string sjis;
};

// Both tests below run over each row, so a row belongs here only if it converts without loss both
// ways; a lossy text goes into a OneWayCase table.
class Cp932RoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(Cp932RoundTrip, Utf8ToCp932) { EXPECT_EQ(Utf8ToCp932(GetParam().utf8), GetParam().sjis); }

TEST_P(Cp932RoundTrip, Cp932ToUtf8) { EXPECT_EQ(Cp932ToUtf8(GetParam().sjis), GetParam().utf8); }

// The text with a zero byte is given its length, 6, because a string built from a bare literal
// would end at the zero. In 表 the second byte is 0x5C, the ASCII backslash, so it must be read as
// part of the pair. The last argument turns the row's name into the test's name, which GoogleTest
// requires to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, Cp932RoundTrip,
    testing::Values(
        RoundTripCase{"Empty", "", ""},
        RoundTripCase{"Ascii", "Hello, world!", "Hello, world!"},
        RoundTripCase{"AsciiControlsAndZero", std::string("a\r\n\t\0b", 6), std::string("a\r\n\t\0b", 6)},
        RoundTripCase{"BackslashStaysAscii", "C:\\x~", "C:\\x~"},
        RoundTripCase{"KanjiAndKana", "名無しさん", "\x96\xbc\x96\xb3\x82\xb5\x82\xb3\x82\xf1"},
        RoundTripCase{"HalfWidthKatakana", "ｷﾀ", "\xb7\xc0"},
        RoundTripCase{"FullWidthBlank", "　", "\x81\x40"},
        RoundTripCase{"FullWidthColon", "：", "\x81\x46"},
        RoundTripCase{"TrailByteIsBackslash", "表", "\x95\x5c"},
        // Where Windows' table differs from JIS X 0208's: wave dash, dash,
        // parallel and minus come out as their full-width forms.
        RoundTripCase{"FullWidthTilde", "～", "\x81\x60"},
        RoundTripCase{"HorizontalBar", "―", "\x81\x5c"},
        RoundTripCase{"ParallelTo", "∥", "\x81\x61"},
        RoundTripCase{"FullWidthMinus", "－", "\x81\x7c"},
        RoundTripCase{"CircledDigitOne", "①", "\x87\x40"},
        RoundTripCase{"IbmExtensionKanji", "髙", "\xfb\xfc"},
        RoundTripCase{"HostVoice", "神の声", "\x90\x5f\x82\xcc\x90\xba"},
        RoundTripCase{"Mixed", "ID: ｱ名1", "ID: \xb1\x96\xbc" "1"}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

// Shared by the two suites below; the suite, not the row, decides the direction.
struct OneWayCase {
  const char* name;
  std::string input;
  std::string expected;
};

class Utf8ToCp932Replaces : public testing::TestWithParam<OneWayCase> {};

TEST_P(Utf8ToCp932Replaces, WhatHasNoShiftJisForm) {
  EXPECT_EQ(Utf8ToCp932(GetParam().input), GetParam().expected);
}

// A character without a Shift-JIS form gives one question mark, however many bytes it has: the
// four of 😀 become a single one. A broken sequence must not swallow what follows, so the b after a
// lone 0xE3 is kept. The two bytes 0xE5 0x90 cut off at the end give one mark together. The long
// run checks that a replacement deep inside a text loses nothing on either side.
INSTANTIATE_TEST_SUITE_P(
    Table, Utf8ToCp932Replaces,
    testing::Values(
        OneWayCase{"Emoji", "😀", "?"},
        OneWayCase{"EmojiBetweenText", "a😀b", "a?b"},
        OneWayCase{"TwoEmoji", "😀😀", "??"},
        OneWayCase{"AccentedLetter", "é", "?"},
        OneWayCase{"AccentedBetweenKanji", "名é無", "\x96\xbc?\x96\xb3"},
        OneWayCase{"StrayContinuationByte", "a\x80" "b", "a?b"},
        OneWayCase{"LeadWithoutContinuation", "a\xe3" "b", "a?b"},
        OneWayCase{"InvalidByte", "a\xff" "b", "a?b"},
        OneWayCase{"CutOffAtEnd", "a\xe5\x90", "a?"},
        OneWayCase{"LongRun", std::string(3000, 'x') + "é" + std::string(3000, 'y'),
                   std::string(3000, 'x') + "?" + std::string(3000, 'y')}),
    [](const testing::TestParamInfo<OneWayCase>& info) { return std::string(info.param.name); });

class Cp932ToUtf8Replaces : public testing::TestWithParam<OneWayCase> {};

TEST_P(Cp932ToUtf8Replaces, WhatIsNoShiftJisCharacter) {
  EXPECT_EQ(Cp932ToUtf8(GetParam().input), GetParam().expected);
}

// In the pair 0x85 0x40 only the lead byte is replaced; 0x40 is then read afresh as "@", giving
// "a?@b". In the long run the single bad byte must not shift the pairing of the 700 two-byte
// characters after it.
INSTANTIATE_TEST_SUITE_P(
    Table, Cp932ToUtf8Replaces,
    testing::Values(
        OneWayCase{"LeadByteAtEnd", "a\x96", "a?"},
        OneWayCase{"UnassignedByte", "a\xa0" "b", "a?b"},
        OneWayCase{"UnassignedPair", "a\x85\x40" "b", "a?@b"},
        OneWayCase{"LongRunWithBadByte", Repeat("\x96\xbc", 700) + "\xa0" + Repeat("\x96\xbc", 700),
                   Repeat("名", 700) + "?" + Repeat("名", 700)}),
    [](const testing::TestParamInfo<OneWayCase>& info) { return std::string(info.param.name); });

TEST(CodesetToCp932, ConvertsFromOtherCodesets) {
  EXPECT_EQ(CodesetToCp932("\xcc\xbe\xcc\xb5\xa4\xb7", "EUC-JP"), "\x96\xbc\x96\xb3\x82\xb5");  // "名無し"
  // ANSI_X3.4-1968 is the name glibc reports for the codeset of the C locale, so it has to be
  // known here.
  EXPECT_EQ(CodesetToCp932("AM", "ANSI_X3.4-1968"), "AM");
  EXPECT_EQ(CodesetToCp932("\xe5\x8d\x88\xe5\x89\x8d", "UTF-8"), "\x8c\xdf\x91\x4f");  // "午前"
}

TEST(CodesetToCp932, ReplacesBadBytesOneByOne) {
  EXPECT_EQ(CodesetToCp932("a\xff" "b", "EUC-JP"), "a?b");
  EXPECT_EQ(CodesetToCp932("a\xe9", "ISO-8859-1"), "a?");  // "é" has no Shift-JIS form
}

TEST(CodesetToCp932, UnknownCodesetThrows) {
  // A bad byte is replaced, but a codeset name that is not known is an error for the caller.
  EXPECT_THROW(CodesetToCp932("a", "NO-SUCH-CODESET"), std::runtime_error);
}

TEST(Cp932Threads, ConvertConcurrently) {
  const std::string utf8 = "名無しさん ｷﾀ～😀";
  const std::string sjis = "\x96\xbc\x96\xb3\x82\xb5\x82\xb3\x82\xf1 \xb7\xc0\x81\x60?";
  std::vector<std::thread> threads;
  // Sized before the threads start and never resized; each thread writes only its own element, so
  // no lock is needed.
  std::vector<int> failures(4, 0);
  for (size_t t = 0; t < failures.size(); ++t) {
    // The index is captured by value because the loop changes it while earlier threads run. The
    // rest may be captured by reference, since the threads are joined before these locals end.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        if (Utf8ToCp932(utf8) != sjis) ++failures[t];
        // Compared with a literal and not with utf8, as the emoji was already lost to a question
        // mark.
        if (Cp932ToUtf8(sjis) != "名無しさん ｷﾀ～?") ++failures[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (size_t t = 0; t < failures.size(); ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace yoriba
