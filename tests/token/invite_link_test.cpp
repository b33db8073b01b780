/*
 * Checks the two directions between a connection token and its "yoriba:" link. InviteLink
 * percent-encodes the characters of Base64 that are special in links, and TokenFromInvite accepts
 * a link or a bare token and returns the token. Neither needs a key, since the token's body stays
 * unread here. Whatever yields no token must raise EConvertError with the input quoted.
 */
#include "token/invite_link.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "text/convert_error.h"
#include "token/token.h"
#include "token/token_key.h"

namespace yoriba {
namespace {

// Carries all three characters that a link must encode.
constexpr std::string_view kToken = "YRcVly3tHWuB7QfkFASmgwODA=";
constexpr std::string_view kSlashPlusToken = "YRab+/cd+/==";

TEST(InviteLinkTest, EncodesOnlyPlusSlashAndEquals) {
  EXPECT_EQ(InviteLink(kToken), "yoriba:YRcVly3tHWuB7QfkFASmgwODA%3D");
  EXPECT_EQ(InviteLink(kSlashPlusToken), "yoriba:YRab%2B%2Fcd%2B%2F%3D%3D");
  EXPECT_EQ(InviteLink("YRejIz"), "yoriba:YRejIz");
}

// The scheme is matched without regard to case, but the token keeps its case, as Base64 depends on
// it. Escapes are decoded wherever they stand, even in the prefix: %59%52 is "YR". "YR" alone
// passes too, because only the token's form is judged and not whether it names a host.
TEST(InviteLinkTest, ReadsEveryFormItIsHandedIn) {
  struct Case {
    const char* name;
    std::string text;
    std::string_view token;
  };
  const Case cases[] = {
      {"as made", InviteLink(kSlashPlusToken), kSlashPlusToken},
      {"scheme upper case", "YORIBA:YRab%2B%2Fcd%2B%2F%3D%3D", kSlashPlusToken},
      {"scheme mixed case", "Yoriba:YRcVly3tHWuB7QfkFASmgwODA%3D", kToken},
      {"lower-case hex digits", "yoriba:YRab%2b%2fcd%2b%2f%3d%3d", kSlashPlusToken},
      {"raw characters", "yoriba:YRab+/cd+/==", kSlashPlusToken},
      {"partly encoded", "yoriba:YRab+%2Fcd%2B/=%3D", kSlashPlusToken},
      {"other characters encoded", "yoriba:%59%52ejIz", "YRejIz"},
      {"behind two slashes", "yoriba://YRejIz", "YRejIz"},
      {"blanks and line break around", "  yoriba:YRejIz\r\n", "YRejIz"},
      {"bare token", std::string(kSlashPlusToken), kSlashPlusToken},
      {"bare token between blanks", " YRejIz\t", "YRejIz"},
      {"prefix alone", "yoriba:YR", "YR"},
  };
  for (const Case& c : cases) {
    try {
      EXPECT_EQ(TokenFromInvite(c.text), c.token) << c.name;
    } catch (const EConvertError& error) {
      ADD_FAILURE() << c.name << ": " << error.what();
    }
  }
}

// A link handler that lower-cases the address destroys the token beyond recovery, so "yrejiz" is
// refused rather than mended. Decoding comes before the check of the characters: %20 is a sound
// escape, but the blank it gives has no place in a token.
TEST(InviteLinkTest, RefusesWhatCarriesNoToken) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"empty", ""},
      {"blanks only", "  "},
      {"scheme alone", "yoriba:"},
      {"token lower-cased by a link handler", "yoriba://yrejiz"},
      {"lower-case prefix", "yrejIz"},
      {"other scheme", "https://example.com/YRejIz"},
      {"scheme misspelt", "yoruba:YRejIz"},
      {"form encoding's blank", "yoriba:YRab%20cd"},
      {"a query behind the token", "yoriba:YRejIz?join=1"},
      {"percent at the end", "yoriba:YRejIz%"},
      {"percent with one digit", "yoriba:YRejIz%3"},
      {"percent without hex digits", "yoriba:YR%zzejIz"},
      {"an option", "--join"},
      {"Japanese text", "\x83\x74\x83\x56\x83\x41\x83\x69\x83\x54\x83\x93"},  // フシアナサン
  };
  for (const Case& c : cases) {
    try {
      const std::string token = TokenFromInvite(c.text);
      ADD_FAILURE() << c.name << " gave " << token;
    } catch (const EConvertError& error) {
      // The message quotes the text exactly as handed in, with its blanks and undecoded escapes.
      EXPECT_EQ(error.what(), "'" + c.text + "' is not a Yoriba invite link or connection token")
          << c.name;
    }
  }
}

TEST(InviteLinkTest, RoundTripOfMadeTokens) {
  // Ports outside 0 to 65535 belong here too, since a token can carry any 32-bit number.
  for (int32_t port : {0, 23, 4000, 65535, -1, INT32_MIN}) {
    for (const char* address : {"", "192.168.0.10", "example.com", "203.0.113.200", "2001:db8::1", "[::1]"}) {
      const std::string token = MakeToken(address, port, kDefaultTokenKey);
      const std::string link = InviteLink(token);
      EXPECT_EQ(link.find_first_of("+/="), std::string::npos) << link;
      EXPECT_EQ(TokenFromInvite(link), token);
      // The fingerprint brings "-" and "_" into the plain text, and the longer token must survive
      // the link just the same.
      const std::string secure =
          MakeSecureToken(address, port, "Zm9vYmFy-_0123456789abcdefghijklmnopqrstuvw", kDefaultTokenKey);
      EXPECT_EQ(TokenFromInvite(InviteLink(secure)), secure);
    }
  }
}

}  // namespace
}  // namespace yoriba
