/*
 * Checks the roster payload, a list of nicknames with one LF between neighbours, in both
 * directions. BuildRosterPayload joins the names unchanged, and SplitNicknameList reads a payload
 * back while also accepting CR and CR LF as breaks. RosterPayloadSize and RosterLineFits work from
 * numbers alone, so a roster can be judged before it is built; the tests hold them against
 * payloads written out in full and against what LineReader accepts.
 */
#include "protocol/roster.h"

#include <gtest/gtest.h>

#include "codec/base64.h"
#include "protocol/line_reader.h"

#include <string>
#include <vector>

namespace yoriba {
namespace {

using namespace std::string_literals;
using Names = std::vector<std::string>;

struct BuildCase {
  const char* name;
  Names names;
  std::string payload;
};

const BuildCase kBuildCases[] = {
    {"Empty", {}, ""},
    {"One", {"A"}, "A"},
    {"Three", {"A", "B", "C"}, "A\nB\nC"},
    {"PlaceholderInTheMiddle", {"A", "Logging In", "C"}, "A\nLogging In\nC"},
    {"EmptyNames", {"", ""}, "\n"},
    {"NamesTakenUnchanged", {" a ", "b\r"}, " a \nb\r"},
};

class BuildRosterPayloadTest : public testing::TestWithParam<BuildCase> {};

TEST_P(BuildRosterPayloadTest, JoinedBySingleLineFeeds) {
  EXPECT_EQ(BuildRosterPayload(GetParam().names), GetParam().payload);
}

TEST_P(BuildRosterPayloadTest, ItsSizeKnownFromTheNamesAlone) {
  size_t nameBytes = 0;
  for (const std::string& name : GetParam().names) nameBytes += name.size();
  // One LF stands between neighbours, so three names of one byte need 3 + 2 = 5 bytes. An empty
  // list needs 0, so the count must not simply be lowered by one.
  EXPECT_EQ(RosterPayloadSize(GetParam().names.size(), nameBytes), GetParam().payload.size());
}

INSTANTIATE_TEST_SUITE_P(Rosters, BuildRosterPayloadTest, testing::ValuesIn(kBuildCases),
                         [](const testing::TestParamInfo<BuildCase>& info) {
                           return std::string(info.param.name);
                         });

struct SplitCase {
  const char* name;
  std::string payload;
  Names names;
};

// A break ends an item, so a final break adds none, and a followed by two LF gives a and one empty
// name. CR LF is one break, LF CR is two. The s suffix keeps the zero byte in the string, which
// lets the case show that the payload ends there.
const SplitCase kSplitCases[] = {
    {"Empty", "", {}},
    {"One", "A", {"A"}},
    {"LineFeeds", "A\nB\nC", {"A", "B", "C"}},
    {"CarriageReturnLineFeeds", "A\r\nB\r\nC", {"A", "B", "C"}},
    {"LoneCarriageReturns", "A\rB\rC", {"A", "B", "C"}},
    {"MixedBreaks", "A\r\nB\rC\nD", {"A", "B", "C", "D"}},
    {"EmptyItemBetweenBreaks", "a\n\nb", {"a", "", "b"}},
    {"LineFeedThenCarriageReturnIsTwoBreaks", "a\n\rb", {"a", "", "b"}},
    {"TrailingLineFeedAddsNone", "a\n", {"a"}},
    {"TrailingCarriageReturnAddsNone", "a\r", {"a"}},
    {"TrailingCrLfAddsNone", "a\r\n", {"a"}},
    {"TwoTrailingBreaksAddOneEmpty", "a\n\n", {"a", ""}},
    {"LineFeedAlone", "\n", {""}},
    {"CrLfAlone", "\r\n", {""}},
    {"LeadingBreak", "\na", {"", "a"}},
    {"ZeroByteEndsThePayload", "A\nB\0C\nD"s, {"A", "B"}},
    {"ZeroByteFirst", "\0A"s, {}},
    {"BlanksKept", " A \n B ", {" A ", " B "}},
    {"ShiftJisNames", "\x96\xbc\x96\xb3\n\x90\x5f", {"\x96\xbc\x96\xb3", "\x90\x5f"}},
};

class SplitNicknameListTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitNicknameListTest, OneItemPerLine) {
  EXPECT_EQ(SplitNicknameList(GetParam().payload), GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(Payloads, SplitNicknameListTest, testing::ValuesIn(kSplitCases),
                         [](const testing::TestParamInfo<SplitCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(RosterTest, NamesWithoutBreaksComeBackThroughThePayload) {
  const Names names = {"Taro", "Logging In", "\x96\xbc\x96\xb3\x82\xb5\x82\xb3\x82\xf1", "x"};
  // A trailing empty name would not survive this: two empty names build a single LF, which splits
  // into one.
  EXPECT_EQ(SplitNicknameList(BuildRosterPayload(names)), names);
}

// Judged against what a receiver does: the roster line is fed to the line
// reader every guest uses, around the largest payload that still fits.
TEST(RosterTest, ARosterLineFitsExactlyWhenTheLineReaderTakesIt) {
  size_t largestFitting = 0;
  // The range covers both sides of the limit, so the change from fitting to not fitting falls
  // inside it.
  for (size_t size = 12200; size <= 12300; ++size) {
    const std::string line = EncodeString("@CLIENTS:" + std::string(size, 'n')) + "\r\n";
    LineReader reader;
    reader.Append(line);  // a line over the limit is only taken in part
    std::string read;
    const bool taken = reader.Next(read) == LineReader::Status::kLine;
    // At size 12277 the text has 12286 bytes, which Base64 turns into 4096 groups of four; with
    // the CR that is 16385 bytes, one over the reader's limit.
    EXPECT_EQ(RosterLineFits(size), taken) << size;
    if (taken) largestFitting = size;
  }
  EXPECT_EQ(largestFitting, 12276u);  // 12285 text bytes: 16380 Base64 bytes and the CR
  EXPECT_TRUE(RosterLineFits(0));
}

}  // namespace
}  // namespace yoriba
