/*
 * Checks which tokens a room publishes and which single one it gives out, with no fingerprint,
 * with one, and with one while plain guests are refused. Address, port and key stay the same
 * throughout.
 */
#include "host/room_tokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "token/token.h"
#include "token/token_key.h"

namespace yoriba {
namespace {

TEST(RoomTokensTest, ARoomIsPublishedWithTheTokensOfTheGuestsItTakes) {
  const std::string fingerprint(43, 'f');
  const std::string plain = MakeToken("192.0.2.7", 5000, kDefaultTokenKey);
  const std::string secure = MakeSecureToken("192.0.2.7", 5000, fingerprint, kDefaultTokenKey);
  struct Case {
    const char* name;
    std::string fingerprint;
    bool refusePlain;
    std::vector<std::string> published;
    std::string given;
  };
  // The order in the published list counts: plain comes before secure. The token given is the
  // secure one whenever there is a fingerprint, even if both are published.
  const Case cases[] = {
      {"plain", "", false, {plain}, plain},
      {"TLS and plain", fingerprint, false, {plain, secure}, secure},
      {"TLS only", fingerprint, true, {secure}, secure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PublishedTokens("192.0.2.7", 5000, c.fingerprint, c.refusePlain, kDefaultTokenKey), c.published);
    EXPECT_EQ(GivenToken("192.0.2.7", 5000, c.fingerprint, kDefaultTokenKey), c.given);
  }
}

}  // namespace
}  // namespace yoriba
