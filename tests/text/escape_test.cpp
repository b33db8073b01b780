#include "text/escape.h"

#include <string>

#include <gtest/gtest.h>

namespace yoriba {
namespace {

using namespace std::string_literals;

TEST(EscapeControlBytesTest, OnlyControlBytesAndDeleteAreWrittenAsHex) {
  struct Case {
    const char* name;
    std::string text;
    std::string escaped;
  };
  const Case cases[] = {
      {"plain", "Taro 1:2", "Taro 1:2"},
      {"escape sequence", "\x1b[2J\x1b]0;x\x07", "\\x1b[2J\\x1b]0;x\\x07"},
      {"line breaks", "a\r\nb", "a\\x0d\\x0ab"},
      {"zero and delete", "a\0\x7f"s, "a\\x00\\x7f"},
      // Trail bytes 0x40 to 0x7E and above 0x7F stay: ソ is 0x83 0x5C, 表 0x95 0x5C.
      {"Shift-JIS kept", "\x83\x5c\x95\x5c\x81\x40\x91\xbe", "\x83\x5c\x95\x5c\x81\x40\x91\xbe"},
      {"backslash kept", "\\x1b", "\\x1b"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeControlBytes(c.text), c.escaped) << c.name;
}

}  // namespace
}  // namespace yoriba
