#include "protocol/nickname.h"

#include <gtest/gtest.h>

#include <string>

#include "protocol/fixed_texts.h"

namespace yoriba {
namespace {

using namespace std::string_literals;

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
  std::string line;
  std::string listed;
};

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
    {"FullWidthBlankKept", "\x81\x40" + kTaro, "\x81\x40" + kTaro},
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
    {"Placeholder", "Logging In", std::string(kDefaultNickname)},
    {"PlaceholderWithATab", "Logging\tIn", std::string(kDefaultNickname)},
    {"PlaceholderInLowerCase", "logging in", "logging in"},
    {"PlaceholderLeftByTheCut", "Logging In" + std::string(60, ' ') + "x", std::string(kDefaultNickname)},
    {"DefaultNicknameItself", std::string(kDefaultNickname), std::string(kDefaultNickname)},
};

class ListedNicknameTest : public testing::TestWithParam<Case> {};

TEST_P(ListedNicknameTest, IsOneTrimmedLineOfAtMost64BytesAndNoReservedName) {
  EXPECT_EQ(ListedNickname(GetParam().line), GetParam().listed);
}

INSTANTIATE_TEST_SUITE_P(Nicknames, ListedNicknameTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace yoriba
