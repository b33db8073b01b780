#include "ui/error_text.h"

#include <gtest/gtest.h>

namespace yoriba {
namespace {

TEST(ErrorBoxMessage, AppendsAFullStopWhenTheLastByteSortsAfterIt) {
  struct Case {
    const char* name;
    std::string message;
    std::string shown;
  };
  const Case cases[] = {
      {"Letter", "unexpected size", "unexpected size."},
      {"ClosingParenthesis", "unexpected code($20)", "unexpected code($20)"},
      {"FullStop", "Address and port are already in use.", "Address and port are already in use."},
      {"Quote", "unexpected \"=\"", "unexpected \"=\""},
      {"QuotedEmptyValue", "'' is not a valid integer value", "'' is not a valid integer value."},
      {"Slash", "a/", "a/."},  // "/" is 0x2F, right after "."
      {"Hyphen", "a-", "a-"},  // 0x2D, right before
      {"Digit", "Socket Error # 111", "Socket Error # 111."},
      {"TrailingBlank", "x ", "x "},
      {"TrailingLineBreak", "x\n", "x\n"},
      {"ShiftJisTrailByte", "\x83\x65\x83\x58\x83\x67", "\x83\x65\x83\x58\x83\x67."},
      {"Empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorBoxMessage(c.message), c.shown);
  }
}

TEST(ApplicationTitle, FileNameUpToTheFirstDotRestInLowerCase) {
  struct Case {
    const char* name;
    QString path;
    QString title;
  };
  const Case cases[] = {
      {"WindowsName", "C:/Program Files/Yoriba.exe", "Yoriba"},
      {"UpperCase", "/opt/YORIBA.EXE", "Yoriba"},
      {"LowerCaseKeepsItsFirstLetter", "/work/build/yoriba", "yoriba"},
      {"FirstDotOnly", "/x/My.Chat.App", "My"},
      {"DotInDirectoryIgnored", "/a.b/ChatProgram", "Chatprogram"},
      {"OneLetter", "/bin/Q", "Q"},
      {"LeadingDot", "/bin/.hidden", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ApplicationTitle(c.path), c.title);
  }
}

}  // namespace
}  // namespace yoriba
