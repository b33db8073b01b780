/*
 * Checks MakeToken, MakeSecureToken and ReadToken. A token is a two-letter prefix, "YR" or "YS",
 * and the Base64 form of an encrypted plain text: address, colon and port, with a colon and a key
 * fingerprint added for "YS". Reading has three outcomes: a target, an empty optional when there
 * is no token content, and EConvertError when the content is damaged. Two helpers build tokens
 * straight from plain text, so the tests can compare what the makers wrote and feed the reader
 * text that the makers would not write.
 */
#include "token/token.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "codec/base64.h"
#include "codec/crypt.h"
#include "text/convert_error.h"
#include "token/token_key.h"

namespace yoriba {
namespace {

using namespace std::string_literals;

// A token whose body carries the given plain text, however odd.
std::string TokenOfPlainText(const std::string& plain, std::string_view key = kDefaultTokenKey) {
  // Goes around MakeToken's trimming and bracketing, so that the plain text reaches the reader
  // exactly as given.
  return "YR" + EncodeString(Encrypt(key, plain));
}

std::string ReadError(const std::string& token, std::string_view key = kDefaultTokenKey) {
  try {
    ReadToken(token, key);
  } catch (const EConvertError& e) {
    return e.what();
  }
  // Also the answer when ReadToken returns an empty optional, so this helper does not tell that
  // from a token that was read.
  return "no error";
}

TEST(TokenTest, KnownTokensUnderTheDefaultKey) {
  // Worked out by hand from the transform's index rule and RFC 4648.
  EXPECT_EQ(MakeToken("", 23, kDefaultTokenKey), "YRejIz");
  EXPECT_EQ(MakeToken("192.168.0.10", 8080, kDefaultTokenKey), "YRcVly3tHWuB7QfkFASmgwODA=");
  EXPECT_EQ(MakeToken("example.com", INT32_MIN, kDefaultTokenKey),
            "YRpZihHRAM5R4Dv31KPWIxdFd06NPWNDg=");
}

TEST(TokenTest, LengthIsPrefixPlusWholeGroups) {
  struct Case {
    std::string address;
    int32_t port;
    size_t plainLength;
  };
  const Case cases[] = {
      {"", 23, 3},
      {"", 0, 2},
      {"1.2.3.4", 65535, 13},
      {"example.com", -1, 14},
      {"203.0.113.200", INT32_MIN, 25},
  };
  for (const Case& c : cases) {
    const std::string token = MakeToken(c.address, c.port, kDefaultTokenKey);
    EXPECT_EQ(token.substr(0, 2), "YR") << c.address;
    // Each started group of three bytes takes four characters: 13 bytes need 5 groups, so the
    // token has 2 + 20 = 22.
    EXPECT_EQ(token.size(), 2 + 4 * ((c.plainLength + 2) / 3)) << c.address << ":" << c.port;
  }
}

TEST(TokenTest, AddressIsTrimmedBeforeItIsHidden) {
  // Equal tokens show that the blanks were dropped while making the token, and not merely while
  // reading it.
  EXPECT_EQ(MakeToken(" \t10.0.0.1 \r\n", 23, kDefaultTokenKey),
            MakeToken("10.0.0.1", 23, kDefaultTokenKey));
  const std::optional<TokenTarget> target =
      ReadToken(MakeToken("  host  ", 23, kDefaultTokenKey), kDefaultTokenKey);
  ASSERT_TRUE(target.has_value());
  EXPECT_EQ(target->host, "host");
}

TEST(TokenTest, RoundTripsForAddressesPortsAndKeys) {
  std::vector<int32_t> ports = {INT32_MIN, -1, 0, 23, 65535, 65536, INT32_MAX};
  // The fixed seed repeats the same ports on each run, so a failure can be reproduced.
  std::mt19937 random(2024);
  std::uniform_int_distribution<int32_t> anyPort(INT32_MIN, INT32_MAX);
  for (int i = 0; i < 50; ++i) ports.push_back(anyPort(random));
  const std::string addresses[] = {"",
                                   "127.0.0.1",
                                   "203.0.113.5",
                                   "example.com",
                                   "a",
                                   "\x96\xbc\x96\xb3\x82\xb5",  // Shift-JIS host name
                                   "a b"};
  // The key lengths vary on purpose: none, shorter than most texts, sixteen bytes, and twenty
  // bytes that all have the high bit set.
  const std::string keys[] = {std::string(kDefaultTokenKey), "", "xy", "abc",
                              "\xFF\xFE\xFD\xFC\xFB\xFA\xF9\xF8\xF7\xF6\xF5\xF4\xF3\xF2\xF1\xF0"
                              "\xEF\xEE\xED\xEC"};
  // 5 keys, 7 addresses and 57 ports make 1995 round trips. "a b" shows that a blank inside an
  // address survives, and the empty address that a leading colon is enough.
  for (const std::string& key : keys) {
    for (const std::string& address : addresses) {
      for (const int32_t port : ports) {
        const std::optional<TokenTarget> target = ReadToken(MakeToken(address, port, key), key);
        ASSERT_TRUE(target.has_value()) << address << ":" << port;
        EXPECT_EQ(target->host, address);
        EXPECT_EQ(target->port, port);
      }
    }
  }
}

TEST(TokenTest, TokensThatGiveNoResult) {
  // The body alone, so that the rows can put other prefixes before it.
  const std::string body = MakeToken("10.0.0.1", 23, kDefaultTokenKey).substr(2);
  struct Case {
    const char* name;
    std::string token;
  };
  // The prefix must match exactly, in case and in place; not even a blank may precede it. In the
  // last two rows the Base64 is accepted but holds nothing: a group with "=" as its second
  // character gives no bytes, whatever follows it.
  const Case cases[] = {
      {"empty", ""},
      {"one byte", "Y"},
      {"other prefix", "XR" + body},
      {"lower-case prefix", "yr" + body},
      {"mixed-case prefix", "Yr" + body},
      {"blank before the prefix", " YR" + body},
      {"prefix alone", "YR"},
      {"body of no bytes", "YRA==="},
      {"body of groups without bytes", "YRA===B=Zg"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(ReadToken(c.token, kDefaultTokenKey).has_value()) << c.name;
  }
}

TEST(TokenTest, TokensThatFailWithTheirMessages) {
  const std::string body = MakeToken("10.0.0.1", 23, kDefaultTokenKey).substr(2);
  struct Case {
    const char* name;
    std::string token;
    std::string message;
  };
  // The damaged bodies replace characters instead of inserting them, which keeps the length a
  // multiple of four; otherwise the size check would answer first. Of the two line break
  // characters the first one, $0D, is reported. The port rows show that the port text is quoted
  // after trimming, that 2147483648 is one above the largest 32-bit value, and that a text without
  // a colon is taken as the port alone.
  const Case cases[] = {
      {"body not whole groups", "YR" + body.substr(0, body.size() - 1), "unexpected size"},
      {"body of one character", "YRA", "unexpected size"},
      {"blank inside", "YR" + body.substr(0, 4) + " " + body.substr(5), "unexpected code($20)"},
      {"line break inside", "YR" + body.substr(0, 8) + "\r\n" + body.substr(10),
       "unexpected code($0D)"},
      {"blank after the body", "YR" + body.substr(0, 7) + " ", "unexpected code($20)"},
      {"pad first in a group", "YR" + body.substr(0, 4) + "=" + body.substr(5),
       "unexpected \"=\""},
      {"port text not an integer", TokenOfPlainText("10.0.0.1:http"),
       "'http' is not a valid integer value"},
      {"port text empty", TokenOfPlainText("10.0.0.1:"), "'' is not a valid integer value"},
      {"port text with a blank inside", TokenOfPlainText("h: 2 3 "),
       "'2 3' is not a valid integer value"},
      {"port out of range", TokenOfPlainText("h:2147483648"),
       "'2147483648' is not a valid integer value"},
      {"no colon and no integer", TokenOfPlainText("localhost"),
       "'localhost' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadError(c.token), c.message) << c.name;
  }
}

TEST(TokenTest, PortTextIsTrimmedAndMayUseOtherIntegerForms) {
  struct Case {
    std::string plain;
    std::string host;
    int32_t port;
  };
  // Address and port are trimmed separately after the cut at the colon. Hexadecimal may begin with
  // "$" or "0x", so both $17 and 0x17 are 23. It may also use all 32 bits: $FFFFFFFF reads as -1,
  // although decimal numbers above the signed range are refused.
  const Case cases[] = {
      {"8080", "", 8080},
      {" -5 \r\n", "", -5},
      {" host \t: 23 ", "host", 23},
      {"h:+0023", "h", 23},
      {"h:$17", "h", 23},
      {"h:0x17", "h", 23},
      {"h:$FFFFFFFF", "h", -1},
      {":1", "", 1},
  };
  for (const Case& c : cases) {
    const std::optional<TokenTarget> target =
        ReadToken(TokenOfPlainText(c.plain), kDefaultTokenKey);
    ASSERT_TRUE(target.has_value()) << c.plain;
    EXPECT_EQ(target->host, c.host) << c.plain;
    EXPECT_EQ(target->port, c.port) << c.plain;
  }
}

TEST(TokenTest, Ipv6AddressesGoInBracketsAndComeBack) {
  struct Case {
    const char* name;
    std::string address;  // as typed
    int32_t port;
    std::string plain;  // what the token carries
    std::string host;   // what reading it gives
  };
  // The brackets keep the address's own colons apart from the one before the port. They exist only
  // inside the token: the reader takes them off again. An address typed with brackets does not get
  // a second pair, and the spelling stays as typed, neither shortened nor expanded.
  const Case cases[] = {
      {"loopback", "::1", 23, "[::1]:23", "::1"},
      {"compressed", "2001:db8::1", 4000, "[2001:db8::1]:4000", "2001:db8::1"},
      {"full form", "2001:0db8:0000:0000:0000:0000:0000:0001", 65535,
       "[2001:0db8:0000:0000:0000:0000:0000:0001]:65535", "2001:0db8:0000:0000:0000:0000:0000:0001"},
      {"link-local", "fe80::1", 8080, "[fe80::1]:8080", "fe80::1"},
      {"v4-mapped", "::ffff:192.0.2.1", 23, "[::ffff:192.0.2.1]:23", "::ffff:192.0.2.1"},
      {"unspecified", "::", 0, "[::]:0", "::"},
      {"blanks around", " \t2001:db8::2 \r\n", 23, "[2001:db8::2]:23", "2001:db8::2"},
      {"negative port", "::1", -1, "[::1]:-1", "::1"},
      {"already in brackets", "[2001:db8::3]", 23, "[2001:db8::3]:23", "2001:db8::3"},
  };
  for (const Case& c : cases) {
    const std::string token = MakeToken(c.address, c.port, kDefaultTokenKey);
    // The same key and text always give the same token, so this comparison shows the exact plain
    // text without decrypting it.
    EXPECT_EQ(token, TokenOfPlainText(c.plain)) << c.name;
    const std::optional<TokenTarget> target = ReadToken(token, kDefaultTokenKey);
    ASSERT_TRUE(target.has_value()) << c.name;
    EXPECT_EQ(target->host, c.host) << c.name;
    EXPECT_EQ(target->port, c.port) << c.name;
  }
}

TEST(TokenTest, TextThatIsNoIpv6AddressIsWrittenAsBefore) {
  // A zone id makes no address of it: written plainly, it reads as any
  // text with a colon does.
  const std::string token = MakeToken("fe80::1%eth0", 23, kDefaultTokenKey);
  EXPECT_EQ(token, TokenOfPlainText("fe80::1%eth0:23"));
  // The cut falls at the first colon, right after "fe80", and all the rest becomes the port text.
  // Such an address can be written but not read back.
  EXPECT_EQ(ReadError(token), "':1%eth0:23' is not a valid integer value");
  // Neither a colon nor an opening bracket is enough to get brackets added.
  EXPECT_EQ(MakeToken("host:x", 23, kDefaultTokenKey), TokenOfPlainText("host:x:23"));
  EXPECT_EQ(MakeToken("[abc", 23, kDefaultTokenKey), TokenOfPlainText("[abc:23"));
}

TEST(TokenTest, BracketRuleOnlyForTextsBeginningWithABracketAndHoldingBracketColon) {
  struct Case {
    const char* name;
    std::string plain;
    std::string host;
    int32_t port;
  };
  // With the rule in force the host is what stands between "[" and "]:", unchecked, so even "a b"
  // or nothing will do. Otherwise the first colon decides: " [x:23" begins with a blank and gives
  // the trimmed host "[x", and "[a] :23" has a blank between bracket and colon, so the host keeps
  // both brackets.
  const Case cases[] = {
      {"brackets", "[::1]:23", "::1", 23},
      {"port text trimmed", "[::1]: 23 ", "::1", 23},
      {"port text in hexadecimal", "[::1]:$17", "::1", 23},
      {"empty brackets", "[]:23", "", 23},
      {"anything between the brackets", "[a b]:23", "a b", 23},
      {"blank before the bracket: cut at the first colon", " [x:23", "[x", 23},
      {"no ]: after the bracket: cut at the first colon", "[abc:23", "[abc", 23},
      {"bracket then colon apart", "[a] :23", "[a]", 23},
      {"old host name", "example.com:23", "example.com", 23},
      {"old empty host", ":23", "", 23},
      {"old without colon", "23", "", 23},
  };
  for (const Case& c : cases) {
    const std::optional<TokenTarget> target = ReadToken(TokenOfPlainText(c.plain), kDefaultTokenKey);
    ASSERT_TRUE(target.has_value()) << c.name;
    EXPECT_EQ(target->host, c.host) << c.name;
    EXPECT_EQ(target->port, c.port) << c.name;
  }
  struct Failing {
    const char* name;
    std::string plain;
    std::string message;
  };
  // "[::1:23" has no "]:", so it is cut at its first colon: the host would be "[" and the port
  // text is ":1:23". In "[a]:b]:23" the first "]:" counts, not the last, which leaves "b]:23".
  const Failing failing[] = {
      {"bracket without ]: and a colon", "[abc", "'[abc' is not a valid integer value"},
      {"bracket and colon inside, no ]:", "[::1:23", "':1:23' is not a valid integer value"},
      {"brackets with nothing after ]:", "[::1]:", "'' is not a valid integer value"},
      {"the first ]: ends the host", "[a]:b]:23", "'b]:23' is not a valid integer value"},
      {"unbracketed IPv6 from an old maker", "::1:23", "':1:23' is not a valid integer value"},
  };
  for (const Failing& c : failing) {
    EXPECT_EQ(ReadError(TokenOfPlainText(c.plain)), c.message) << c.name;
  }
}

TEST(TokenTest, TokenMadeUnderAnotherKey) {
  // Key bytes whose low four bits are zero shift by multiples of 256: such a
  // 16-byte key hides nothing, so the empty key reads its tokens.
  const std::string identityKey = "\x10\x20\x30\x40\x50\x60\x70\x80\x90\xA0\xB0\xC0\xD0\xE0\xF0\x00"s;
  // Reading with the empty key works only if neither key changes the text.
  const std::optional<TokenTarget> same = ReadToken(MakeToken("10.0.0.1", 80, identityKey), "");
  ASSERT_TRUE(same.has_value());
  EXPECT_EQ(same->host, "10.0.0.1");
  EXPECT_EQ(same->port, 80);

  // Under a key that does shift, the reader sees other bytes: they either
  // fail to parse or give another target, never the original one.
  const std::string token = MakeToken("10.0.0.1", 8080, "another key!");
  try {
    const std::optional<TokenTarget> other = ReadToken(token, kDefaultTokenKey);
    // No result at all is also accepted here; only the original address and port together would be
    // wrong.
    EXPECT_FALSE(other.has_value() && other->host == "10.0.0.1" && other->port == 8080);
  } catch (const EConvertError& e) {
    // The Base64 layer does not depend on the key and stays whole, so only the port text can fail
    // to parse.
    EXPECT_NE(std::string(e.what()).find("is not a valid integer value"), std::string::npos);
  }
}

// A fingerprint as the host key gives it: 43 Base64url characters, "-" and
// "_" among them.
constexpr std::string_view kFingerprint = "Zm9vYmFy-_0123456789abcdefghijklmnopqrstuvw";

std::string SecureTokenOfPlainText(const std::string& plain) {
  // The counterpart of TokenOfPlainText with the other prefix; the caller puts the fingerprint
  // into the text.
  return "YS" + EncodeString(Encrypt(kDefaultTokenKey, plain));
}

TEST(SecureTokenTest, AddressPortAndFingerprintComeBack) {
  struct Case {
    const char* name;
    std::string address;
    int32_t port;
    // Without the fingerprint, which the test appends behind another colon.
    std::string plain;  // what the token hides
    std::string host;   // what reading it gives
  };
  const Case cases[] = {
      {"IPv4", "192.168.0.10", 8080, "192.168.0.10:8080", "192.168.0.10"},
      {"IPv6 in brackets", "2001:db8::1", 4000, "[2001:db8::1]:4000", "2001:db8::1"},
      {"IPv6 loopback", "::1", 23, "[::1]:23", "::1"},
      {"host name", "example.com", 65535, "example.com:65535", "example.com"},
      {"Shift-JIS host name", "\x96\xbc\x96\xb3", 23, "\x96\xbc\x96\xb3:23", "\x96\xbc\x96\xb3"},
      {"empty address", "", 23, ":23", ""},
      {"negative port", "10.0.0.1", INT32_MIN, "10.0.0.1:-2147483648", "10.0.0.1"},
      {"address trimmed", " \t10.0.0.2 \r\n", 23, "10.0.0.2:23", "10.0.0.2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string token = MakeSecureToken(c.address, c.port, kFingerprint, kDefaultTokenKey);
    // The fingerprint comes last, and address and port are written as in a plain token, brackets
    // and trimming included. For port 23 on "::1" the text is "[::1]:23:" and then the 43
    // characters.
    EXPECT_EQ(token, SecureTokenOfPlainText(c.plain + ":" + std::string(kFingerprint)));
    const std::optional<TokenTarget> target = ReadToken(token, kDefaultTokenKey);
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->host, c.host);
    EXPECT_EQ(target->port, c.port);
    EXPECT_EQ(target->fingerprint, kFingerprint);
    // The same room's plain token: same address and port, no fingerprint.
    const std::optional<TokenTarget> plain = ReadToken(MakeToken(c.address, c.port, kDefaultTokenKey), kDefaultTokenKey);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->host, c.host);
    EXPECT_EQ(plain->port, c.port);
    // An empty fingerprint is how a caller tells a plain token from a secure one.
    EXPECT_EQ(plain->fingerprint, "");
  }
}

TEST(SecureTokenTest, OddTokensGiveNoResultOrSayWhy) {
  const std::string fingerprint(kFingerprint);
  struct Case {
    const char* name;
    std::string token;
    std::string message;  // empty: no result
  };
  // The text is cut at its last colon first, and what stands before that is read like a plain
  // token. So "h:" with a fingerprint leaves "h", which is taken as a port, and a fingerprint
  // alone leaves an empty port text. Length and alphabet both count: one row has 42 characters,
  // and another has 43 but ends in "+", which Base64url does not use.
  const Case cases[] = {
      {"prefix alone", "YS", ""},
      {"body of no bytes", "YSA===", ""},
      {"lower-case prefix", "ys" + MakeSecureToken("h", 23, kFingerprint, kDefaultTokenKey).substr(2), ""},
      {"body not whole groups", "YSA", "unexpected size"},
      {"no colon at all", SecureTokenOfPlainText(fingerprint), "'' is not a valid integer value"},
      {"fingerprint one short", SecureTokenOfPlainText("h:23:" + fingerprint.substr(1)),
       "'" + fingerprint.substr(1) + "' is not a key fingerprint"},
      {"fingerprint in standard Base64", SecureTokenOfPlainText("h:23:" + fingerprint.substr(0, 42) + "+"),
       "'" + fingerprint.substr(0, 42) + "+' is not a key fingerprint"},
      {"nothing after the last colon", SecureTokenOfPlainText("h:23:"), "'' is not a key fingerprint"},
      {"port missing", SecureTokenOfPlainText("h:" + fingerprint), "'h' is not a valid integer value"},
      {"port not an integer", SecureTokenOfPlainText("h:http:" + fingerprint),
       "'http' is not a valid integer value"},
      {"IPv6 without brackets", SecureTokenOfPlainText("::1:23:" + fingerprint),
       "':1:23' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty message marks the rows that expect an empty optional, so no row can ask for an
    // error with an empty text.
    if (c.message.empty()) {
      EXPECT_FALSE(ReadToken(c.token, kDefaultTokenKey).has_value());
    } else {
      EXPECT_EQ(ReadError(c.token), c.message);
    }
  }
}

}  // namespace
}  // namespace yoriba
