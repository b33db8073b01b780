/*
 * Pins the byte layout of a chat entry in both directions: ChatEntry joins name, date-time and
 * body into one CP932 text, and SplitChatEntry takes such a text apart again. Several split cases
 * build their input with ChatEntry, so the two functions are also checked against each other. The
 * header ends at the first line break, which keeps a header look-alike in the body from changing
 * the sender.
 */
#include "protocol/chat_entry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "protocol/fixed_texts.h"

namespace yoriba {
namespace {

TEST(ChatEntryTest, LayoutAsBytes) {
  // The date-time starts a new literal because a hex escape takes every hex digit after it, so
  // \x46 followed by 2024 would be read as one escape.
  EXPECT_EQ(ChatEntry("Taro", "2024/06/01 9:05:00", "hello"),
            "\x81\x46Taro\x81\x46"
            "2024/06/01 9:05:00\r\nhello\r\n");
}

TEST(ChatEntryTest, PartsAreTakenUnchanged) {
  EXPECT_EQ(ChatEntry(" A ", "", " two\r\nlines "),
            "\x81\x46 A \x81\x46\r\n two\r\nlines \r\n");
  // Even with empty parts both colons and both line breaks stay, eight bytes together.
  EXPECT_EQ(ChatEntry("", "", ""), "\x81\x46\x81\x46\r\n\r\n");
}

TEST(ChatEntryTest, HostVoiceGreeting) {
  EXPECT_EQ(ChatEntry(kHostVoice, "2024/06/01", kGreeting),
            // ：神の声：
            "\x81\x46\x90\x5f\x82\xcc\x90\xba\x81\x46"
            "2024/06/01\r\n"
            // やあ　（´・ω・｀)
            "\x82\xe2\x82\xa0\x81\x40\x81\x69\x81\x4c\x81\x45\x83\xd6\x81\x45\x81\x4d)\r\n"
            // ようこそ、Yoribaへ。
            "\x82\xe6\x82\xa4\x82\xb1\x82\xbb\x81\x41Yoriba\x82\xd6\x81\x42\r\n"
            // このチャットはサービスだから、まずあいさつして落ち着いて欲しい。
            "\x82\xb1\x82\xcc\x83\x60\x83\x83\x83\x62\x83\x67\x82\xcd\x83\x54\x81\x5b\x83\x72\x83\x58\x82\xbe"
            "\x82\xa9\x82\xe7\x81\x41\x82\xdc\x82\xb8\x82\xa0\x82\xa2\x82\xb3\x82\xc2\x82\xb5\x82\xc4\x97\x8e"
            "\x82\xbf\x92\x85\x82\xa2\x82\xc4\x97\x7e\x82\xb5\x82\xa2\x81\x42\r\n");
}

TEST(SplitChatEntryTest, HeaderIsTheFirstLineOnlyAndNamesItsSender) {
  struct Parts {
    std::string header;
    std::string body;
    std::string sender;
  };
  struct Case {
    const char* name;
    std::string text;
    // nullopt marks a text that must not be split.
    std::optional<Parts> parts;
  };
  const std::string forged = "\x81\x46\x82\xbd\x82\xeb\x82\xa4\x81\x46" "12/15/26 16:36:00";  // ：たろう：...
  // The sender lies between the first and the last colon of the header: ：A：B：t gives A：B, while ：A
  // has no second colon and gives an empty sender. One final line break is dropped from the body
  // if there is one.
  const Case cases[] = {
      {"one line", ChatEntry("Taro", "2024/06/01 9:05:00", "hello"),
       Parts{"\x81\x46Taro\x81\x46" "2024/06/01 9:05:00", "hello", "Taro"}},
      {"forged header in the body", ChatEntry("Jiro", "1/2", "hi\r\n" + forged + "\r\nlie"),
       Parts{"\x81\x46Jiro\x81\x46" "1/2", "hi\r\n" + forged + "\r\nlie", "Jiro"}},
      {"forged header first in the body", ChatEntry("Jiro", "1/2", forged),
       Parts{"\x81\x46Jiro\x81\x46" "1/2", forged, "Jiro"}},
      {"empty body", ChatEntry("A", "", ""), Parts{"\x81\x46" "A\x81\x46", "", "A"}},
      {"no final line break", "\x81\x46" "A\x81\x46" "t\r\nbody", Parts{"\x81\x46" "A\x81\x46" "t", "body", "A"}},
      // A name may hold the colon, a date-time never does.
      {"colon in the name", ChatEntry("A\x81\x46" "B", "t", "x"),
       Parts{"\x81\x46" "A\x81\x46" "B\x81\x46" "t", "x", "A\x81\x46" "B"}},
      {"one colon only", "\x81\x46" "A\r\nx", Parts{"\x81\x46" "A", "x", ""}},
      {"not an entry", "plain text\r\n", std::nullopt},
      {"no line break", "\x81\x46" "A\x81\x46" "t", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<ChatEntryParts> parts = SplitChatEntry(c.text);
    // Stops before an empty optional is read when only one of the two holds a value.
    ASSERT_EQ(parts.has_value(), c.parts.has_value());
    if (!parts) continue;
    EXPECT_EQ(parts->header, c.parts->header);
    EXPECT_EQ(parts->body, c.parts->body);
    EXPECT_EQ(parts->sender, c.parts->sender);
  }
}

}  // namespace
}  // namespace yoriba
