/*
 * Feeds sample texts through RelayOf and compares the kind and the refusal it returns with a
 * table, with no host or connection involved. The rows pair ordinary forms with their edge cases:
 * blanks around fields, the largest piece and one point more, and a bad number, width or colour.
 */
#include "host/relay_rule.h"

#include <gtest/gtest.h>

#include <string>

namespace yoriba {
namespace {

TEST(RelayRuleTest, EachLineGoesOutAsItsKindSays) {
  using Kind = Relay::Kind;
  struct Case {
    const char* name;
    std::string text;
    Kind kind;
    // Empty does not mean the text goes out: the roster rows expect kNothing with no reason, while
    // a malformed stroke expects kNothing with one.
    std::string refusal;
  };
  const Case cases[] = {
      {"spoken text", "hello", Kind::kChatEntry, ""},
      {"an at sign inside", "mail me@example", Kind::kChatEntry, ""},
      {"a control message", "@PING:1", Kind::kControl, ""},
      {"a control message without a colon", "@hello", Kind::kControl, ""},
      {"the roster", "@CLIENTS:Taro", Kind::kNothing, ""},
      {"the roster with blanks", "@ CLIENTS :Taro", Kind::kNothing, ""},
      {"a clear", "@CLR:", Kind::kClear, ""},
      {"a stroke piece", "@DRAW:1:2:3:4:", Kind::kStroke, ""},
      {"a stroke piece of 64 points", "@DRAW:" + [] {
         std::string payload;
         // Two fields make a point, so 64 rounds give 128 fields, the largest piece still
         // accepted.
         for (int i = 0; i < 64; ++i) payload += "1:2:";
         return payload;
       }(),
       Kind::kStroke, ""},
      {"a stroke piece of 65 points", "@DRAW:" + [] {
         std::string payload;
         // One round more gives 130 fields; this refusal names the count, unlike that of the
         // styled piece.
         for (int i = 0; i < 65; ++i) payload += "1:2:";
         return payload;
       }(),
       Kind::kNothing, "65 points, more than a piece holds"},
      {"a stroke piece with a bad field", "@DRAW:1:x:3:4:", Kind::kNothing, "'x' is not a valid integer value"},
      {"a styled piece", "@STROKE:FF0000:6:1:2:3:4:", Kind::kStroke, ""},
      {"a styled piece with blanks", "@ STROKE : FF0000 : 6 :1:2:3:4: ", Kind::kStroke, ""},
      {"a styled piece of width 33", "@STROKE:FF0000:33:1:2:3:4:", Kind::kNothing, "width 33 is not 1 to 32"},
      {"a styled piece with a bad colour", "@STROKE:red:6:1:2:3:4:", Kind::kNothing, "'red' is not a colour"},
      {"a styled piece of 65 points", "@STROKE:FF0000:6:" + [] {
         std::string payload;
         // Colour and width stand before these 65 points and do not count towards the 64.
         for (int i = 0; i < 65; ++i) payload += "1:2:";
         return payload;
       }(),
       Kind::kNothing, "more than 64 points"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Relay relay = RelayOf(c.text);
    // EXPECT rather than ASSERT, so a wrong kind still lets the refusal and the later rows be
    // checked.
    EXPECT_EQ(relay.kind, c.kind);
    EXPECT_EQ(relay.refusal, c.refusal);
  }
}

}  // namespace
}  // namespace yoriba
