#include "guest/message_limit.h"

#include <gtest/gtest.h>

#include <string>

#include "codec/base64.h"
#include "protocol/chat_entry.h"
#include "protocol/line_reader.h"

namespace yoriba {
namespace {

// The line a host relays for text under the longest name and date-time, as
// it stands before its LF: the Base64 of the entry and the CR.
size_t LongestEntryLineLength(const std::string& text) {
  const std::string name(kMaxNicknameLength, 'N');
  const std::string dateTime(kLongestDateTimeLength, 'D');
  return EncodeString(ChatEntry(name, dateTime, text)).size() + 1;
}

TEST(MessageLimitTest, TheLongestMessageIsTheLongestWhoseEntryFitsTheLine) {
  const size_t longest = LongestMessageLength();
  EXPECT_LE(LongestEntryLineLength(std::string(longest, 'a')), kMaxLineLength);
  // Base64 grows in steps of three bytes: one byte more starts a group that
  // no longer fits.
  EXPECT_GT(LongestEntryLineLength(std::string(longest + 1, 'a')), kMaxLineLength);
  // The message's own line is shorter still.
  EXPECT_LT(EncodeString(std::string(longest, 'a')).size() + 1, kMaxLineLength);
}

TEST(MessageLimitTest, CountsTheTextAsSentTrimmed) {
  const size_t longest = LongestMessageLength();
  struct Case {
    const char* name;
    std::string text;
    bool fits;
  };
  const Case cases[] = {
      {"empty", "", true},
      {"the longest", std::string(longest, 'a'), true},
      {"the longest between blanks and line breaks", "\r\n  " + std::string(longest, 'a') + " \r\n", true},
      {"one byte more", std::string(longest + 1, 'a'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fits) {
      EXPECT_NO_THROW(CheckMessageLength(c.text));
    } else {
      try {
        CheckMessageLength(c.text);
        ADD_FAILURE() << "no error";
      } catch (const MessageTooLong& error) {
        EXPECT_EQ(error.Length(), c.text.size());
        EXPECT_EQ(std::string(error.what()), "The message is " + std::to_string(c.text.size()) +
                                                 " bytes long; at most " + std::to_string(longest) +
                                                 " bytes can be sent");
      }
    }
  }
}

}  // namespace
}  // namespace yoriba
