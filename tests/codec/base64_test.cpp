/*
 * Checks that Base64 coding follows its rules, and that its string form and its stream form agree.
 * Cases with written-out answers pin the handling of pads, bad bytes and short groups; long and
 * random texts then compare the two forms. Stream calls run from a StringSource into a StringSink,
 * and a decoding by either form becomes a DecodeOutcome, so that failures compare like results. A
 * failed stream decoding keeps the groups already written, while a failed string decoding gives
 * nothing.
 */
#include "codec/base64.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "text/convert_error.h"

namespace yoriba {
namespace {

using namespace std::string_literals;

// A source over a string that records how far it has been read.
class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string data) : data_(std::move(data)) {}
  size_t Read(char* buffer, size_t size) override {
    // At the end of the string the count is 0, and position_ stays where it is.
    const size_t count = std::min(size, data_.size() - position_);
    std::copy_n(data_.data() + position_, count, buffer);
    position_ += count;
    return count;
  }
  size_t position() const { return position_; }

 private:
  std::string data_;
  size_t position_ = 0;
};

class StringSink : public ByteSink {
 public:
  void Write(const char* data, size_t size) override { data_.append(data, size); }
  const std::string& data() const { return data_; }

 private:
  std::string data_;
};

std::string EncodeThroughStream(const std::string& data) {
  StringSource source(data);
  StringSink sink;
  EncodeStream(source, sink);
  return sink.data();
}

// What a decoding gave: the bytes written, and the error message if it failed.
struct DecodeOutcome {
  std::string data;
  std::string error;
};

// The sink is declared outside the try block, so the bytes written before a throw can still be
// returned with the message. An exception of another type escapes and fails the test.
DecodeOutcome DecodeThroughStream(const std::string& text) {
  StringSource source(text);
  StringSink sink;
  try {
    DecodeStream(source, sink);
  } catch (const EConvertError& e) {
    return {sink.data(), e.what()};
  }
  return {sink.data(), ""};
}

DecodeOutcome DecodeThroughString(const std::string& text) {
  // This marker survives only if DecodeString throws; a success replaces it, even with an empty
  // result.
  std::string result = "untouched";
  try {
    result = DecodeString(text);
  } catch (const EConvertError& e) {
    return {result, e.what()};
  }
  return {result, ""};
}

std::string RandomBytes(std::mt19937& random, size_t size) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::string data(size, '\0');
  for (char& c : data) c = static_cast<char>(byte(random));
  return data;
}

TEST(Base64Test, Rfc4648VectorsBothWaysInBothForms) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [data, text] : vectors) {
    SCOPED_TRACE(data);
    EXPECT_EQ(EncodeString(data), text);
    EXPECT_EQ(EncodeThroughStream(data), text);
    EXPECT_EQ(DecodeString(text), data);
    EXPECT_EQ(DecodeThroughStream(text).data, data);
  }
}

TEST(Base64Test, ZeroBytesAndHighBytesEncode) {
  EXPECT_EQ(EncodeString("\0"s), "AA==");
  EXPECT_EQ(DecodeString("AA=="), "\0"s);
  EXPECT_EQ(EncodeString("\xFF\xFF\xFF"), "////");
  // FB EF BE is 11111011 11101111 10111110, which splits into four times 111110: 62, or '+'. Three
  // FF bytes give four times 63, or '/'.
  EXPECT_EQ(EncodeString("\xFB\xEF\xBE"), "++++");
  EXPECT_EQ(DecodeString("////"), "\xFF\xFF\xFF");
}

struct DecodeCase {
  const char* name;
  std::string text;
  std::string data;   // the result, or what the stream form wrote before failing
  std::string error;  // empty when decoding succeeds
};

// Each group of four stands alone. A pad in second place yields no byte, in third place one, in
// fourth place two, and the rest of its group is ignored. Bits that fill no byte are dropped: h is
// 33 (100001) and g is 32 (100000), so "Zh==" gives the same f as "Zg==". A group's size is
// checked before its characters, but groups go in order: "Zm9vZ!A" reports the size, "!AAAZg" the
// code.
const DecodeCase kDecodeCases[] = {
    {"Empty", "", "", ""},
    {"ZeroByte", "AA==", "\0"s, ""},
    {"PaddedGroupThenPaddedGroup", "Zg==Zg==", "ff", ""},
    {"PaddedGroupThenFullGroup", "Zm8=Zm9v", "fofoo", ""},
    {"UnusedLowBitsIgnoredOnePad", "Zh==", "f", ""},
    {"UnusedLowBitsIgnoredTwoBytes", "Zm9=", "fo", ""},
    {"PadThirdAfterOneCharacterYieldsNothing", "A===", "", ""},
    {"PadSecondIgnoresTheRest", "A=Zg", "", ""},
    {"PadSecondIgnoresBadBytes", "A=!\r", "", ""},
    {"FourthCharacterAfterPadIgnored", "AB=x", "\0"s, ""},
    {"BadFourthCharacterAfterPadIgnored", "AB=!", "\0"s, ""},
    {"HighByteAfterPadIgnored", "Zg=\x82", "f", ""},
    {"PadFirst", "=Zm9", "", "unexpected \"=\""},
    {"PadFirstInSecondGroup", "Zm9v=AAA", "foo", "unexpected \"=\""},
    {"BadCharacterBeforePad", "Z!==", "", "unexpected code($21)"},
    {"ShortLastGroup", "Zm9vYg", "foo", "unexpected size"},
    {"OneCharacter", "Z", "", "unexpected size"},
    {"ThreeCharacters", "Zm9", "", "unexpected size"},
    {"CarriageReturn", "Zg\r\n", "", "unexpected code($0D)"},
    {"LineFeed", "Zm9vZg\nA", "foo", "unexpected code($0A)"},
    {"LineFeedAfterPadIgnored", "Zm9vZg=\nZm9v", "fooffoo", ""},
    {"Blank", "Zg Z", "", "unexpected code($20)"},
    {"ShiftJisLeadByte", "Zg\x82=", "", "unexpected code($82)"},
    {"ZeroByteInText", "Zm\0v"s, "", "unexpected code($00)"},
    {"UrlSafeAlphabetRefused", "-_AA", "", "unexpected code($2D)"},
    {"BadCharacterBeforeShortGroup", "!AAAZg", "", "unexpected code($21)"},
    {"ShortGroupBeforeItsBadCharacter", "Zm9vZ!A", "foo", "unexpected size"},
    {"FirstBadCharacterOfGroupReported", "Zm9vA!\x82=", "foo", "unexpected code($21)"},
};

// GoogleTest finds this by argument-dependent lookup when it describes a parameter, so it must
// stay in DecodeCase's namespace.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeTableTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTableTest, StreamFormWritesGroupsBeforeTheFailure) {
  const DecodeCase& c = GetParam();
  const DecodeOutcome outcome = DecodeThroughStream(c.text);
  EXPECT_EQ(outcome.error, c.error);
  EXPECT_EQ(outcome.data, c.data);
}

TEST_P(DecodeTableTest, StringFormGivesAllOrNothing) {
  const DecodeCase& c = GetParam();
  const DecodeOutcome outcome = DecodeThroughString(c.text);
  EXPECT_EQ(outcome.error, c.error);
  // For a failing case, c.data is the stream form's partial output, so the string form is held
  // against the marker instead.
  EXPECT_EQ(outcome.data, c.error.empty() ? c.data : "untouched");
}

TEST_P(DecodeTableTest, ErrorIsEConvertError) {
  const DecodeCase& c = GetParam();
  if (c.error.empty()) {
    EXPECT_NO_THROW(DecodeString(c.text));
  } else {
    EXPECT_THROW(DecodeString(c.text), EConvertError);
  }
}

// The name becomes part of the test's name, so it must be unique in the table and free of blanks
// and punctuation.
INSTANTIATE_TEST_SUITE_P(Rules, DecodeTableTest, testing::ValuesIn(kDecodeCases),
                         [](const testing::TestParamInfo<DecodeCase>& info) {
                           return std::string(info.param.name);
                         });

const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Long texts go through the string form's bulk path as well; a bad byte or a
// pad anywhere inside them must give what the group-by-group stream form gives.
TEST(Base64Test, EveryNonAlphabetByteAtEveryPositionOfALongText) {
  // 51 bytes make 68 characters without a pad. With a pad in the text, a bad byte placed after it
  // would be ignored and the expected error would not come.
  const std::string valid = EncodeString("Every byte of this text is checked, at every place.");
  ASSERT_EQ(valid.size() % 4, 0u);
  for (int value = 0; value < 256; ++value) {
    const char c = static_cast<char>(value);
    if (c == '=' || kAlphabet.find(c) != std::string::npos) continue;
    char expected[32];
    std::snprintf(expected, sizeof expected, "unexpected code($%02X)", value);
    for (size_t position = 0; position < valid.size(); ++position) {
      std::string text = valid;
      text[position] = c;
      SCOPED_TRACE(testing::Message() << "byte " << value << " at " << position);
      const DecodeOutcome viaString = DecodeThroughString(text);
      const DecodeOutcome viaStream = DecodeThroughStream(text);
      ASSERT_EQ(viaString.error, expected);
      ASSERT_EQ(viaStream.error, expected);
      ASSERT_EQ(viaString.data, "untouched");
      // position / 4 * 4 is the start of the damaged group: for position 10 it is 8, so the stream
      // form has written two groups, 6 bytes.
      ASSERT_EQ(viaStream.data, DecodeString(valid.substr(0, position / 4 * 4)));
    }
  }
}

TEST(Base64Test, PadAtEveryPositionOfALongText) {
  const std::string valid = EncodeString("A pad may stand in any group; it ends that group only.");
  ASSERT_EQ(valid.size() % 4, 0u);
  for (size_t position = 0; position < valid.size(); ++position) {
    std::string text = valid;
    text[position] = '=';
    SCOPED_TRACE(position);
    const DecodeOutcome viaString = DecodeThroughString(text);
    const DecodeOutcome viaStream = DecodeThroughStream(text);
    const std::string before = DecodeString(valid.substr(0, position / 4 * 4));
    if (position % 4 == 0) {
      EXPECT_EQ(viaString.error, "unexpected \"=\"");
      EXPECT_EQ(viaStream.error, "unexpected \"=\"");
      EXPECT_EQ(viaStream.data, before);
    } else {
      const std::string group = DecodeString(valid.substr(position / 4 * 4, 4));
      const std::string after = DecodeString(valid.substr(position / 4 * 4 + 4));
      // A pad at place 1, 2 or 3 of its group leaves 0, 1 or 2 bytes. At position 6 (group 4 to 7,
      // place 2) the result is the first 3 bytes, one byte of the damaged group, then all later
      // groups.
      const std::string expected = before + group.substr(0, position % 4 - 1) + after;
      EXPECT_EQ(viaString.error, "");
      EXPECT_EQ(viaString.data, expected);
      EXPECT_EQ(viaStream.data, expected);
    }
  }
}

TEST(Base64Test, EveryCharacterInEveryPlaceOfALongTextDecodesLikeTheStreamForm) {
  // Each 64-character window is the alphabet turned by offset, so over the 64 offsets every
  // character stands once at every position. 64 characters are 16 full groups, or 48 bytes; no
  // bits are dropped, and encoding must give the same text back.
  const std::string doubled = kAlphabet + kAlphabet;
  for (size_t offset = 0; offset < kAlphabet.size(); ++offset) {
    const std::string text = doubled.substr(offset, 64);
    const std::string data = DecodeString(text);
    EXPECT_EQ(data, DecodeThroughStream(text).data) << offset;
    EXPECT_EQ(EncodeString(data), text) << offset;
  }
}

TEST(Base64Test, DecodeStreamReadsNoFurtherThanTheFailingGroup) {
  StringSource source("Zm9vZ!==Zm9vZm9v");
  StringSink sink;
  EXPECT_THROW(DecodeStream(source, sink), EConvertError);
  // The bad character is in the second group, characters 4 to 7. Position 8 shows that the decoder
  // takes that group whole and has not read ahead into the good groups behind it.
  EXPECT_EQ(source.position(), 8u);
  EXPECT_EQ(sink.data(), "foo");
}

TEST(Base64Test, DecodeStreamAppendsToWhatTheDestinationHolds) {
  StringSource source("Zm9v");
  StringSink sink;
  sink.Write("x", 1);
  DecodeStream(source, sink);
  EXPECT_EQ(sink.data(), "xfoo");
}

TEST(Base64Test, EncodeStreamStartsAtTheSourcePosition) {
  StringSource source("..foobar");
  char skipped[2];
  ASSERT_EQ(source.Read(skipped, 2), 2u);
  StringSink sink;
  EncodeStream(source, sink);
  EXPECT_EQ(sink.data(), "Zm9vYmFy");
}

TEST(Base64Test, RandomBytesOfEveryLengthUpTo300RoundTrip) {
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(20240601);
  for (size_t size = 0; size <= 300; ++size) {
    SCOPED_TRACE(size);
    const std::string data = RandomBytes(random, size);
    const std::string text = EncodeString(data);
    // Every started group of three bytes takes four characters: 0 bytes give 0, 1 to 3 give 4, and
    // 4 give 8.
    EXPECT_EQ(text.size(), 4 * ((size + 2) / 3));
    EXPECT_EQ(EncodeThroughStream(data), text);
    EXPECT_EQ(DecodeString(text), data);
    EXPECT_EQ(DecodeThroughStream(text).data, data);
  }
}

TEST(Base64Test, EncodedTextHoldsOnlyAlphabetAndTrailingPads) {
  std::mt19937 random(7);
  for (size_t size = 1; size <= 60; ++size) {
    const std::string text = EncodeString(RandomBytes(random, size));
    // Sizes 1, 2 and 3 give 2, 1 and 0 pads. For size 4 the text has 8 characters and the first
    // pad must be at 6.
    const size_t pads = (3 - size % 3) % 3;
    EXPECT_EQ(text.find('='), pads == 0 ? std::string::npos : text.size() - pads) << size;
    EXPECT_EQ(text.find_first_not_of(kAlphabet + "="), std::string::npos);
  }
}

// The string form decodes with its own fast loop; over texts mixing valid
// groups, pads and bad bytes it must agree with the stream form on both the
// result and the error.
TEST(Base64Test, StringAndStreamDecodingAgreeOnRandomTexts) {
  // Of these twenty characters eight are in the alphabet, three are pads, and nine are refused
  // unless they follow a pad in their group.
  const std::string pieces = "AZaz09+/=== \r\n!\x82\x80\xFF-_";
  std::mt19937 random(99);
  std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<size_t> groups(0, 24);
  std::uniform_int_distribution<size_t> extra(1, 3);
  std::bernoulli_distribution whole(0.8);
  std::bernoulli_distribution clean(0.99);
  int successes = 0;
  int failures = 0;
  for (int round = 0; round < 20000; ++round) {
    // Up to 24 whole groups; about one text in five gets 1 to 3 characters more, and so a short
    // last group.
    std::string text(4 * groups(random) + (whole(random) ? 0 : extra(random)), 'A');
    for (char& c : text) {
      // Only about one character in a hundred comes from pieces. With many more, hardly any long
      // text would decode and the count of successes below would not be reached.
      c = clean(random) ? "Zm9vYmFy"[pick(random) % 8] : pieces[pick(random)];
    }
    const DecodeOutcome viaString = DecodeThroughString(text);
    const DecodeOutcome viaStream = DecodeThroughStream(text);
    // The data can be compared only once both forms are known to have succeeded, as their outcomes
    // after a failure differ by design.
    ASSERT_EQ(viaString.error, viaStream.error) << testing::PrintToString(text);
    if (viaStream.error.empty()) {
      ++successes;
      ASSERT_EQ(viaString.data, viaStream.data) << testing::PrintToString(text);
    } else {
      ++failures;
      ASSERT_EQ(viaString.data, "untouched");
    }
  }
  // Both kinds of outcome must have been exercised.
  EXPECT_GT(successes, 1000);
  EXPECT_GT(failures, 1000);
}

}  // namespace
}  // namespace yoriba
