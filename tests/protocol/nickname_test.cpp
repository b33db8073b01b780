/*
 * Checks how a nickname line becomes the name put on the list. ListedNickname makes a single
 * trimmed line of at most 64 bytes and falls back to the default nickname when nothing is left or
 * the result looks like a reserved name. UnlistedNickname tells names that look alike apart by a
 * number, asking the caller's predicate whether a candidate is taken. ComparableNickname supplies
 * the form in which the tests compare names, while the result keeps its own spelling. The limit
 * counts bytes of CP932 text, so cuts have to fall between characters.
 */
#include "protocol/nickname.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "protocol/fixed_texts.h"

namespace yoriba {
namespace {

using namespace std::string_literals;

// Written as bytes, since the tested functions work on CP932 and not on the encoding of this
// source.
const std::string kTaro = "\x91\xbe\x98\x59";  // 太郎
const std::string kA = "\x82\xa0";             // あ, two bytes
const std::string kKa = "\xb6";                // ｶ, half-width, one byte

std::string Times(const std::string& piece, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += piece;
  return text;
}

struct Case {
  const char* name;
  // The raw text, which may hold control bytes and line breaks.
  std::string line;
  std::string listed;
};

// The cases fix the order of steps. Invisible references go before the cut: 60 a, one reference
// and bcde give exactly 64 bytes. Reserved names are compared after cutting and trimming: Logging
// In, 60 blanks and x shrink to Logging In and are replaced. That comparison ignores blanks but
// not case, so LoggingIn is replaced and logging in is kept. A two-byte character that would cross
// byte 64 is dropped whole: a, 32 full-width characters and b keep 31 of them, 63 bytes.
const Case kCases[] = {
    {"AsciiUnchanged", "Taro", "Taro"},
    {"JapaneseUnchanged", kTaro, kTaro},
    {"InnerBlanksKept", "Yamada  Taro", "Yamada  Taro"},
    {"LineFeedInside", "Mallory\nAdmin\n" + kTaro, "Mallory Admin " + kTaro},
    {"CrLfInside", "A\r\nB", "A  B"},
    {"TabInside", "A\tB", "A B"},
    {"EveryControlByteInside", "A"s + std::string("\x00\x01\x07\x1b\x1f", 5) + "B", "A     B"},
    {"ControlBytesAtTheEnds", "\r\n\t\x01Taro\x1f\r\n", "Taro"},
    {"BlanksAtTheEnds", "  Taro  ", "Taro"},
    {"DeleteIsNoControlByte", "A\x7f", "A\x7f"},
    {"FullWidthBlankInsideKept", kTaro + "\x81\x40" + kTaro, kTaro + "\x81\x40" + kTaro},
    {"FullWidthBlanksAtTheEnds", "\x81\x40 \x81\x40" + kTaro + "\x81\x40\t", kTaro},
    // The bytes 0x81 0x40 at the end are no blank: the end of ＝ (0x81
    // 0x81) and an @.
    {"FullWidthBlankBytesAcrossCharactersKept", "A\x81\x81\x40", "A\x81\x81\x40"},
    {"FullWidthBlanksOnly", "\x81\x40\x81\x40", std::string(kDefaultNickname)},
    {"Ascii64Kept", std::string(64, 'a'), std::string(64, 'a')},
    {"Ascii65Cut", std::string(65, 'a'), std::string(64, 'a')},
    {"Ascii100Cut", std::string(100, 'a'), std::string(64, 'a')},
    {"HalfWidthKana65Cut", Times(kKa, 65), Times(kKa, 64)},
    {"FullWidth32Kept", Times(kA, 32), Times(kA, 32)},
    {"FullWidth33Cut", Times(kA, 33), Times(kA, 32)},
    {"FullWidth50Cut", Times(kA, 50), Times(kA, 32)},
    {"FullWidthAcrossTheLimitDropped", std::string(63, 'a') + kA, std::string(63, 'a')},
    {"FullWidthAcrossTheLimitAfterHalfWidth", "a" + Times(kA, 32) + "b", "a" + Times(kA, 31)},
    {"FullWidthEndingAtTheLimitKept", std::string(62, 'a') + kA + "b", std::string(62, 'a') + kA},
    // ぁ ends in 0x9F, a byte that also opens characters: only reading from
    // the start tells which it is.
    {"TrailByteInTheLeadRange", Times("\x82\x9f", 32) + "b", Times("\x82\x9f", 32)},
    {"HalfWidthKanaIsOneByte", Times(kKa, 63) + kA, Times(kKa, 63)},
    {"LoneLeadByteAtTheEndOf64Kept", std::string(63, 'a') + "\x82", std::string(63, 'a') + "\x82"},
    {"LimitCountsAfterTrimming", "\n\n" + std::string(64, 'a'), std::string(64, 'a')},
    {"BlankLeftAtTheCutGoes", std::string(63, 'a') + " b", std::string(63, 'a')},
    {"Empty", "", std::string(kDefaultNickname)},
    {"BlanksOnly", "   ", std::string(kDefaultNickname)},
    {"ControlBytesOnly", "\r\n\t", std::string(kDefaultNickname)},
    {"HostVoice", std::string(kHostVoice), std::string(kDefaultNickname)},
    {"HostVoiceWithBlanks", " " + std::string(kHostVoice) + "\r\n", std::string(kDefaultNickname)},
    {"HostVoiceWithMore", std::string(kHostVoice) + "2", std::string(kHostVoice) + "2"},
    {"HostVoiceThenFullWidthBlank", std::string(kHostVoice) + "\x81\x40", std::string(kDefaultNickname)},
    {"HostVoiceWithBlanksInside", "\x90\x5f \x82\xcc\x81\x40\x90\xba", std::string(kDefaultNickname)},
    {"Placeholder", "Logging In", std::string(kDefaultNickname)},
    {"PlaceholderWithATab", "Logging\tIn", std::string(kDefaultNickname)},
    {"PlaceholderInLowerCase", "logging in", "logging in"},
    {"PlaceholderWithAFullWidthBlank", "Logging\x81\x40In", std::string(kDefaultNickname)},
    {"PlaceholderWithoutItsBlank", "LoggingIn", std::string(kDefaultNickname)},
    {"PlaceholderWithBlanksEverywhere", "L o g g i n g I n", std::string(kDefaultNickname)},
    {"PlaceholderLeftByTheCut", "Logging In" + std::string(60, ' ') + "x", std::string(kDefaultNickname)},
    {"DefaultNicknameItself", std::string(kDefaultNickname), std::string(kDefaultNickname)},
    // References to characters nobody sees go; the rest is compared as shown.
    {"HostVoiceWithATag", "\x90\x5f&#917760;\x82\xcc\x90\xba", std::string(kDefaultNickname)},
    {"HostVoiceWithAVariationSelector", "\x90\x5f&#65024;\x82\xcc\x90\xba", std::string(kDefaultNickname)},
    {"HostVoiceWithAGraphemeJoiner", "\x90\x5f\x82\xcc&#847;\x90\xba", std::string(kDefaultNickname)},
    {"HostVoiceWithAHangulFiller", std::string(kHostVoice) + "&#12644;", std::string(kDefaultNickname)},
    {"HostVoiceWithAnEmSpace", std::string(kHostVoice) + "&#8195;", std::string(kDefaultNickname)},
    {"HostVoiceWrittenAsReferences", "&#31070;&#12398;&#22768;", std::string(kDefaultNickname)},
    {"PlaceholderInFullWidth", "\x82\x6b\x82\x8f\x82\x87\x82\x87\x82\x89\x82\x8e\x82\x87\x81\x40\x82\x68\x82\x8e",
     std::string(kDefaultNickname)},
    {"PlaceholderWithAZeroWidthSpace", "Logging&#8203;In", std::string(kDefaultNickname)},
    {"InvisibleReferencesOnly", "&#8203;&#65024;&#12644;", std::string(kDefaultNickname)},
    {"InvisibleReferenceRemoved", "observer&#65024;", "observer"},
    {"InvisibleReferenceRemovedBeforeTheCut", std::string(60, 'a') + "&#65024;bcde", std::string(60, 'a') + "bcde"},
    {"VisibleReferenceKept", "Taro&#128512;", "Taro&#128512;"},
    {"DeleteAloneIsNoName", "\x7f", std::string(kDefaultNickname)},
};

class ListedNicknameTest : public testing::TestWithParam<Case> {};

TEST_P(ListedNicknameTest, IsOneTrimmedLineOfAtMost64BytesAndNoReservedName) {
  EXPECT_EQ(ListedNickname(GetParam().line), GetParam().listed);
}

// The case names become parts of test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Nicknames, ListedNicknameTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

struct Taken {
  const char* name;
  std::string nickname;
  // Compared through ComparableNickname, so an entry can block a nickname that is spelt
  // differently.
  std::vector<std::string> listed;
  // Equals nickname when nothing in listed looks like it.
  std::string unlisted;
};

// The number is the lowest free one from 2 up: with Taro and Taro (3) listed the result is Taro
// (2). The suffix counts towards the 64 bytes, so the name is cut to make room: 64 a become 60
// before (2) and 59 before (10). Two-byte characters can cost one byte more: of a, 31 characters
// and b, 60 bytes may stay, but the 30th character would end at byte 61, so 29 are kept and the
// result has 63 bytes.
const Taken kTaken[] = {
    {"NotListedStays", "Taro", {"Hanako"}, "Taro"},
    {"ListedGetsTwo", "Taro", {"Taro"}, "Taro (2)"},
    {"FirstFreeNumber", "Taro", {"Taro", "Taro (2)", "Taro (3)"}, "Taro (4)"},
    {"AGapIsFilled", "Taro", {"Taro", "Taro (3)"}, "Taro (2)"},
    {"CaseTellsNamesApart", "taro", {"Taro"}, "taro"},
    {"FullWidthLooksAlike", "\x82\x73\x82\x81\x82\x92\x82\x8f", {"Taro"}, "\x82\x73\x82\x81\x82\x92\x82\x8f (2)"},
    {"AReferenceToACharacterShiftJisCarriesLooksAlike", "&#22826;&#37070;", {kTaro}, "&#22826;&#37070; (2)"},
    {"BlanksLookAlike", "Ta ro", {"Taro"}, "Ta ro (2)"},
    {"AnInvisibleReferenceInTheListedName", "observer", {"observer&#65024;"}, "observer (2)"},
    {"DefaultNicknameToo", std::string(kDefaultNickname), {std::string(kDefaultNickname)},
     std::string(kDefaultNickname) + " (2)"},
    {"CutToStayWithin64", std::string(64, 'a'), {std::string(64, 'a')}, std::string(60, 'a') + " (2)"},
    {"CutBetweenCharacters", "a" + Times(kA, 31) + "b", {"a" + Times(kA, 31) + "b"}, "a" + Times(kA, 29) + " (2)"},
    {"TwoDigitNumber", std::string(64, 'a'),
     [] {
       std::vector<std::string> listed = {std::string(64, 'a')};
       // The names from (2) to (9) are listed in the shortened form they would have been given,
       // which leaves (10) as the first free number.
       for (int n = 2; n <= 9; ++n) listed.push_back(std::string(60, 'a') + " (" + std::to_string(n) + ")");
       return listed;
     }(),
     std::string(59, 'a') + " (10)"},
};

class UnlistedNicknameTest : public testing::TestWithParam<Taken> {};

TEST_P(UnlistedNicknameTest, IsTheFirstFreeNumberedNameWithin64Bytes) {
  const std::vector<std::string>& listed = GetParam().listed;
  // The predicate returns true for a taken candidate. Both sides pass through ComparableNickname,
  // so Ta ro meets Taro, while taro does not.
  const std::string name = UnlistedNickname(GetParam().nickname, [&listed](std::string_view candidate) {
    return std::any_of(listed.begin(), listed.end(), [candidate](const std::string& name) {
      return ComparableNickname(name) == ComparableNickname(candidate);
    });
  });
  EXPECT_EQ(name, GetParam().unlisted);
  // The limit covers the numbered name with its suffix, not just the nickname passed in.
  EXPECT_LE(name.size(), kMaxNicknameLength);
}

INSTANTIATE_TEST_SUITE_P(Names, UnlistedNicknameTest, testing::ValuesIn(kTaken),
                         [](const testing::TestParamInfo<Taken>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace yoriba
