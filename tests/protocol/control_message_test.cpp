/*
 * Checks how SplitControlMessage divides a text starting with @ into a name and a payload at the
 * first colon. Both parts lose blanks and control bytes at their ends, and a text without a colon
 * comes back as the payload of an empty name, with its @ kept.
 */
#include "protocol/control_message.h"

#include <gtest/gtest.h>

#include <string>

namespace yoriba {
namespace {

struct SplitCase {
  const char* name;
  std::string text;
  std::string expectedName;
  std::string expectedPayload;
};

// Later colons stay in the payload, so @DRAW:1:2: gives DRAW and 1:2:.
const SplitCase kSplitCases[] = {
    {"ClearWithColon", "@CLR:", "CLR", ""},
    {"ClearWithoutColon", "@CLR", "", "@CLR"},
    {"NameAndPayloadTrimmed", "@ CLIENTS :a", "CLIENTS", "a"},
    {"CaseKept", "@clients:a", "clients", "a"},
    {"AtAlone", "@", "", "@"},
    {"EmptyName", "@:x", "", "x"},
    {"PayloadKeepsLaterColons", "@DRAW:1:2:", "DRAW", "1:2:"},
    {"PayloadTrimmedBothEnds", "@CLIENTS:\r\nA\nB \r\n", "CLIENTS", "A\nB"},
    {"WithoutColonWholeTextTrimmed", "@hello there \r\n", "", "@hello there"},
    {"ControlBytesAroundName", "@\t\x01" "DRAW\x1f:  5", "DRAW", "5"},
    {"FullWidthBlankNotTrimmed", "@\x81\x40X:\x81\x40", "\x81\x40X", "\x81\x40"},
};

class SplitControlMessageTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitControlMessageTest, NameAndPayload) {
  const SplitCase& c = GetParam();
  const std::optional<ControlMessage> message = SplitControlMessage(c.text);
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->name, c.expectedName);
  EXPECT_EQ(message->payload, c.expectedPayload);
}

// GoogleTest accepts only letters, digits and underscores in these names, and each must be unique.
INSTANTIATE_TEST_SUITE_P(Texts, SplitControlMessageTest, testing::ValuesIn(kSplitCases),
                         [](const testing::TestParamInfo<SplitCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(SplitControlMessageTest, TextsNotStartingWithAtAreNoControlMessages) {
  // The literal is split after \x97 because the C of CLR is a hex digit and would join the escape.
  for (const char* text : {"", "hello", " @CLR:", "\x81\x97" "CLR:", "CLR:@"}) {
    EXPECT_FALSE(SplitControlMessage(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace yoriba
