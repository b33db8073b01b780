/*
 * Checks the readers behind two text inputs: ReadTokenField, which turns pasted text into a host,
 * port and fingerprint, and PortFromText, which turns typed text into a port. The field reader
 * strips blanks and quotes, undoes the link form and then reads the token under the key. Failures
 * arrive as UnreadableToken or BadPortText, and their messages are compared word for word.
 */
#include "token/token_field.h"

#include <gtest/gtest.h>

#include <string>

#include "token/invite_link.h"
#include "token/port_text.h"
#include "token/token.h"
#include "token/token_key.h"

namespace yoriba {
namespace {

const std::string kKey(kDefaultTokenKey);

TEST(TokenFieldTest, ReadsTheTokenInWhatPeoplePaste) {
  // "=" and "+" in the token, so that the link carries percent-encoding.
  const std::string token = MakeToken("192.168.0.10", 8080, kKey);
  // Without padding in the token the encoded link would equal the raw one, and the rows below
  // would no longer test decoding.
  ASSERT_NE(token.find('='), std::string::npos);
  const std::string link = InviteLink(token);
  ASSERT_NE(link.find('%'), std::string::npos);
  struct Case {
    const char* name;
    std::string text;
  };
  // Wrappers may be nested, as quotes inside blanks or a line break behind a closing quote. In the
  // last row the quotes appear only once %22 is decoded, so stripping must also happen after
  // decoding. The corner brackets and curly quotes are two-byte Shift-JIS characters.
  const Case cases[] = {
      {"token", token},
      {"link", link},
      {"link with raw characters", "yoriba:" + token},
      {"link behind two slashes", "yoriba://" + token},
      {"link between blanks", "  " + link + "\t "},
      {"link with a line break after it", link + "\r\n"},
      {"token with line breaks around it", "\n" + token + "\n"},
      {"link in double quotes", "\"" + link + "\""},
      {"token in single quotes between blanks", " '" + token + "' "},
      {"link in Japanese corner brackets", "\x81\x75" + link + "\x81\x76"},
      {"token in curly quotes with a line break", "\x81\x67" + token + "\x81\x68\r\n"},
      {"quotes inside the encoding", "yoriba:%22" + token + "%22"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      const TokenTarget target = ReadTokenField(c.text, kKey);
      EXPECT_EQ(target.host, "192.168.0.10");
      EXPECT_EQ(target.port, 8080);
    } catch (const UnreadableToken& error) {
      ADD_FAILURE() << error.what();
    }
  }
}

TEST(TokenFieldTest, ReadsASecureTokenAndItsLink) {
  const std::string fingerprint = "Zm9vYmFy-_0123456789abcdefghijklmnopqrstuvw";
  const std::string token = MakeSecureToken("2001:db8::1", 4000, fingerprint, kKey);
  // The same token bare, as a link, and in quotes with blanks and a line break around it.
  for (const std::string& text : {token, InviteLink(token), " \"" + token + "\"\r\n"}) {
    SCOPED_TRACE(text);
    const TokenTarget target = ReadTokenField(text, kKey);
    EXPECT_EQ(target.host, "2001:db8::1");
    EXPECT_EQ(target.port, 4000);
    EXPECT_EQ(target.fingerprint, fingerprint);
  }
}

TEST(TokenFieldTest, WhatNamesNoHostAndPortSaysWhy) {
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  // Three kinds of failure differ here. Text without the token's form is quoted whole; a token
  // that decodes to no target is quoted by itself, so "yoriba:YR" reports 'YR'; and a damaged body
  // passes on the decoder's message. "abc" is three characters where groups of four are needed,
  // $20 is a blank and $25 a percent sign.
  const Case cases[] = {
      {"empty", "", "'' is not a Yoriba invite link or connection token"},
      {"garbage", "hello", "'hello' is not a Yoriba invite link or connection token"},
      {"lower-case prefix", "yrejIz", "'yrejIz' is not a Yoriba invite link or connection token"},
      {"other scheme", "https://example.com/", "'https://example.com/' is not a Yoriba invite link or connection token"},
      {"prefix alone", "YR", "'YR' holds no address and port"},
      {"link to the prefix alone", "yoriba:YR", "'YR' holds no address and port"},
      {"body that decodes to nothing", "YRA===", "'YRA===' holds no address and port"},
      // A token whose body or port does not parse keeps the parser's message.
      {"body of a wrong size", "YRabc", "unexpected size"},
      {"blank inside", "YRab cd", "unexpected code($20)"},
      {"broken encoding in a link", "yoriba:YRab%2", "unexpected code($25)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // Unlike TokenFromInvite, which refuses a blank or a broken escape as no token at all, this
      // reader gets as far as the body and can name the character.
      const TokenTarget target = ReadTokenField(c.text, kKey);
      ADD_FAILURE() << "read " << target.host << ":" << target.port;
    } catch (const UnreadableToken& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

TEST(TokenFieldTest, PortTextThatFailsInTheTokenKeepsTheParserMessage) {
  try {
    // The token carries "host:x:4000". It is cut at the first colon, which leaves "x:4000" as the
    // port text.
    ReadTokenField(MakeToken("host:x", 4000, kKey), kKey);  // port text "x:4000"
    ADD_FAILURE() << "no error";
  } catch (const UnreadableToken& error) {
    EXPECT_EQ(std::string(error.what()), "'x:4000' is not a valid integer value");
  }
}

TEST(PortTextTest, AcceptsOneTo65535) {
  struct Case {
    const char* name;
    const char* text;
    int32_t port;
  };
  // Blanks around the number are ignored, and "$" introduces hexadecimal: $FA0 is 15 * 256 + 160 =
  // 4000.
  const Case cases[] = {
      {"lowest", "1", 1},        {"highest", "65535", 65535}, {"default", "4000", 4000},
      {"blanks", " 4000 ", 4000}, {"hexadecimal", "$FA0", 4000}, {"below 1024", "23", 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PortFromText(c.text), c.port);
  }
}

TEST(PortTextTest, RefusesWhatIsNoPort) {
  struct Case {
    const char* name;
    const char* text;
    const char* message;
  };
  // Text that parses but lies outside the range is reported as a number, and text that does not
  // parse is quoted. Zero is refused here although a token can carry it.
  const Case cases[] = {
      {"zero", "0", "Port 0 is not between 1 and 65535"},
      {"above the range", "99999", "Port 99999 is not between 1 and 65535"},
      {"negative", "-1", "Port -1 is not between 1 and 65535"},
      {"letters", "abc", "'abc' is not a valid integer value"},
      {"empty", "", "'' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      PortFromText(c.text);
      ADD_FAILURE() << "no error";
    } catch (const BadPortText& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace yoriba
