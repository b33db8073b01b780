/*
 * Feeds raw HTTP request text to the web layer and checks the status it gets. StatusFor joins the
 * three steps of that path: measure the head, parse it, then answer it under a policy. Upgrade
 * builds a valid WebSocket handshake, which the table then damages in one place at a time. The
 * later tests call the helpers directly: where a head ends, how forwarded lists and tokens are
 * read, how the accept value is formed, and which header lines the built responses carry.
 */
#include "web/request_answer.h"

#include <gtest/gtest.h>

#include <string>

#include "web/response.h"
#include "web/websocket_accept.h"

namespace yoriba {
namespace {

constexpr std::string_view kTag = "\"0123456789abcdef0123456789abcdef\"";
// Each line ends in CRLF but the empty line is left out, so a caller can add more headers before
// it closes the head.
constexpr std::string_view kUpgradeHeaders =
    "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";

// The status a room gives to the bytes a client sent, head and what follows.
int StatusFor(std::string_view received, RequestPolicy policy = {}) {
  // The shared tag overwrites whatever the caller set, so policies passed in can leave pageTag
  // empty.
  policy.pageTag = kTag;
  const size_t length = RequestHeadLength(received);
  // A head that has not ended has no status; -1 matches no expected one, so such a case fails
  // instead of passing by chance.
  if (length == 0) return -1;
  const std::string_view head = received.substr(0, length);
  // The bytes beyond the head go in as a count: a trailing X gives 1, the two-byte frame after an
  // upgrade gives 2.
  return StatusCode(AnswerRequest(ParseRequestHead(head), received.size() - length, policy));
}

// Extra header lines must each bring their own CRLF, because the final CRLF here is the empty line
// that ends the head.
std::string Upgrade(std::string_view extra = {}, std::string_view path = "/ws") {
  return "GET " + std::string(path) + " HTTP/1.1\r\nHost: room.example:8000\r\n" + std::string(kUpgradeHeaders) +
         std::string(extra) + "\r\n";
}

TEST(RequestAnswerTest, StatusOfEachHead) {
  struct Case {
    const char* name;
    std::string received;
    int status;
  };
  // Some cases fix which refusal wins: OPTIONS * is 400 for its target, not 405 for its method,
  // and a bad character in the method is 400 while the well-formed token get is 405. The edits by
  // replace swap a fixed count of characters: 24 is the length of the key, 19 that of Connection:
  // Upgrade, and 4 that of the colon, blank and two digits of the version.
  const Case cases[] = {
      {"page", "GET / HTTP/1.1\r\nHost: a\r\n\r\n", 200},
      {"page by HEAD", "HEAD / HTTP/1.1\r\nHost: a\r\n\r\n", 200},
      {"page with a query", "GET /?room=1 HTTP/1.1\r\nHost: a\r\n\r\n", 200},
      {"page over HTTP/1.0 without Host", "GET / HTTP/1.0\r\n\r\n", 200},
      {"line feeds alone", "GET / HTTP/1.1\nHost: a\n\n", 200},
      {"header names in any case", "GET / HTTP/1.1\r\nhOsT: a\r\ncontent-length: 0\r\n\r\n", 200},
      {"unknown headers", "GET / HTTP/1.1\r\nHost: a\r\nAccept: */*\r\nX-A:\r\n\r\n", 200},
      {"page not modified", "GET / HTTP/1.1\r\nHost: a\r\nIf-None-Match: " + std::string(kTag) + "\r\n\r\n", 304},
      {"weak tag among others", "GET / HTTP/1.1\r\nHost: a\r\nIf-None-Match: \"x\", W/" + std::string(kTag) + "\r\n\r\n",
       304},
      {"any tag", "GET / HTTP/1.1\r\nHost: a\r\nIf-None-Match: *\r\n\r\n", 304},
      {"another tag", "GET / HTTP/1.1\r\nHost: a\r\nIf-None-Match: \"x\"\r\n\r\n", 200},
      {"upgrade", Upgrade(), 101},
      {"upgrade among other tokens", Upgrade("Origin: http://room.example:8000\r\n"), 101},
      {"same-site Origin in other case", Upgrade("Origin: http://ROOM.example:8000\r\n"), 101},
      {"missing Host", "GET / HTTP/1.1\r\n\r\n", 400},
      {"two Hosts", "GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", 400},
      {"two Content-Lengths", "GET / HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\nContent-Length: 0\r\n\r\n", 400},
      {"a body's length", "GET / HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\n\r\n", 400},
      {"chunked body", "GET / HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
      {"header folding", "GET / HTTP/1.1\r\nHost: a\r\nX-A: b\r\n c\r\n\r\n", 400},
      {"blank before the colon", "GET / HTTP/1.1\r\nHost : a\r\n\r\n", 400},
      {"header without colon", "GET / HTTP/1.1\r\nHost: a\r\nnonsense\r\n\r\n", 400},
      {"lone CR", "GET / HTTP/1.1\r\nHost: a\rb\r\n\r\n", 400},
      {"control byte in a value", std::string("GET / HTTP/1.1\r\nHost: a\x01\r\n\r\n"), 400},
      {"lower-case method", "get / HTTP/1.1\r\nHost: a\r\n\r\n", 405},
      {"POST", "POST / HTTP/1.1\r\nHost: a\r\n\r\n", 405},
      {"method with a bad character", "G(T / HTTP/1.1\r\nHost: a\r\n\r\n", 400},
      {"absolute URI", "GET http://a/ HTTP/1.1\r\nHost: a\r\n\r\n", 400},
      {"asterisk", "OPTIONS * HTTP/1.1\r\nHost: a\r\n\r\n", 400},
      {"HTTP/2 line", "GET / HTTP/2.0\r\nHost: a\r\n\r\n", 400},
      {"two blanks in the target", "GET / / HTTP/1.1\r\nHost: a\r\n\r\n", 400},
      {"no version", "GET /\r\nHost: a\r\n\r\n", 400},
      {"other path", "GET /index.html HTTP/1.1\r\nHost: a\r\n\r\n", 404},
      {"upgrade on another path", Upgrade({}, "/chat"), 404},
      {"bytes after the head", "GET / HTTP/1.1\r\nHost: a\r\n\r\nX", 400},
      {"frame after the upgrade", Upgrade() + "\x82\x80", 400},
      {"plain GET of /ws", "GET /ws HTTP/1.1\r\nHost: a\r\n\r\n", 400},
      {"HEAD of /ws", "HEAD /ws HTTP/1.1\r\nHost: a\r\n" + std::string(kUpgradeHeaders) + "\r\n", 400},
      {"key of 15 bytes", Upgrade().replace(Upgrade().find("dGhl"), 24, "dGhlIHNhbXBsZSBub25jZQ="), 400},
      {"key of 17 bytes", Upgrade().replace(Upgrade().find("dGhl"), 24, "dGhlIHNhbXBsZSBub25jZQAA"), 400},
      {"version 8", Upgrade().replace(Upgrade().find(": 13"), 4, ": 8"), 400},
      {"no Connection upgrade", Upgrade().replace(Upgrade().find("Connection: Upgrade"), 19, "Connection: close"),
       400},
      {"cross-site Origin", Upgrade("Origin: https://evil.example\r\n"), 403},
      {"Origin on another port", Upgrade("Origin: http://room.example:8001\r\n"), 403},
      {"null Origin", Upgrade("Origin: null\r\n"), 403},
      {"forwarded host ignored from anyone", Upgrade("Origin: https://proxy.example\r\nX-Forwarded-Host: proxy.example\r\n"),
       403},
  };
  for (const Case& c : cases) EXPECT_EQ(StatusFor(c.received), c.status) << c.name;
}

// Forwarded headers count only when fromTrustedProxy is set, and tlsOnly refuses what did not
// arrive over TLS; the three policies cross these two switches.
TEST(RequestAnswerTest, TrustedProxyAndEncryptedRooms) {
  const RequestPolicy proxy{.fromTrustedProxy = true, .tlsOnly = false, .pageTag = {}};
  const RequestPolicy tlsOnly{.fromTrustedProxy = false, .tlsOnly = true, .pageTag = {}};
  const RequestPolicy tlsOnlyProxy{.fromTrustedProxy = true, .tlsOnly = true, .pageTag = {}};
  // Host here is room.example:8000, so this Origin is same-site only if X-Forwarded-Host is
  // believed.
  const std::string viaProxy = Upgrade("Origin: https://proxy.example\r\nX-Forwarded-Host: proxy.example\r\n"
                                       "X-Forwarded-Proto: https\r\n");
  // No Origin is sent, so the refusal below comes from the forwarded scheme alone.
  const std::string viaPlainProxy = Upgrade("X-Forwarded-Proto: http\r\n");
  EXPECT_EQ(StatusFor(viaProxy, proxy), 101);
  EXPECT_EQ(StatusFor(viaProxy, tlsOnlyProxy), 101);
  EXPECT_EQ(StatusFor(viaPlainProxy, tlsOnlyProxy), 403);
  EXPECT_EQ(StatusFor(viaProxy, tlsOnly), 403) << "a direct peer's forwarded headers count for nothing";
  EXPECT_EQ(StatusFor("GET / HTTP/1.1\r\nHost: a\r\n\r\n", tlsOnly), 403);
  EXPECT_EQ(StatusFor("GET / HTTP/1.1\r\nHost: a\r\n\r\n", proxy), 200);
}

TEST(RequestAnswerTest, HeadEndsAtItsEmptyLine) {
  EXPECT_EQ(RequestHeadLength("GET / HTTP/1.1\r\nHost: a\r\n"), 0u);
  EXPECT_EQ(RequestHeadLength("GET / HTTP/1.1\r\nHost: a\r\n\r"), 0u);
  EXPECT_EQ(RequestHeadLength("GET / HTTP/1.1\r\nHost: a\r\n\r\nrest"), 27u);
  EXPECT_EQ(RequestHeadLength("GET / HTTP/1.1\n\nrest"), 16u);
}

TEST(RequestAnswerTest, ForwardedForListsAndTokens) {
  // The last entry counts, with the blanks around it removed, since each proxy appends the address
  // it saw.
  EXPECT_EQ(LastForwardedFor("203.0.113.5, 198.51.100.7 "), "198.51.100.7");
  EXPECT_EQ(LastForwardedFor("2001:db8::1"), "2001:db8::1");
  EXPECT_EQ(LastForwardedFor(""), "");
  // Tokens compare without regard to case but as whole words, so Upgraded does not pass for
  // upgrade.
  EXPECT_TRUE(ListHasToken("keep-alive, Upgrade", "upgrade"));
  EXPECT_FALSE(ListHasToken("keep-alive, Upgraded", "upgrade"));
  const auto head = ParseRequestHead("GET / HTTP/1.1\r\nHost: a\r\nX-Forwarded-For: 1.2.3.4\r\nX-Forwarded-For: 5.6.7.8\r\n");
  ASSERT_TRUE(head);
  EXPECT_EQ(LastForwardedFor(head->forwardedFor), "5.6.7.8");
}

TEST(WebSocketAcceptTest, AnswersTheProtocolsOwnExample) {
  // The accept value is the Base64 of a SHA-1 over the key and the protocol's fixed GUID, so a
  // slip in joining or encoding them changes it.
  EXPECT_EQ(WebSocketAccept("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
  EXPECT_TRUE(IsWebSocketKey("dGhlIHNhbXBsZSBub25jZQ=="));
  EXPECT_FALSE(IsWebSocketKey("dGhlIHNhbXBsZSBub25jZQ="));
  // The length is right at 24, but the exclamation mark is outside the Base64 alphabet.
  EXPECT_FALSE(IsWebSocketKey("dGhlIHNhbXBsZSBub25j!Q=="));
}

TEST(ResponseTest, EveryAnswerClosesAndCarriesTheSecurityHeaders) {
  const std::string policy = "default-src 'none'";
  const std::string answers[] = {
      BuildStatusResponse(404, policy, false),
      BuildResponse(200, {"text/html; charset=utf-8", "<p>", kTag}, policy, false),
      BuildNotModifiedResponse(kTag, policy),
      BuildUpgradeResponse("dGhlIHNhbXBsZSBub25jZQ==", policy),
  };
  for (const std::string& answer : answers) {
    // The CRLF on both sides makes the match a whole header line, not part of another value.
    EXPECT_NE(answer.find("\r\nContent-Security-Policy: default-src 'none'\r\n"), std::string::npos) << answer;
    EXPECT_NE(answer.find("\r\nX-Content-Type-Options: nosniff\r\n"), std::string::npos) << answer;
    EXPECT_NE(answer.find("\r\nReferrer-Policy: no-referrer\r\n"), std::string::npos) << answer;
  }
  EXPECT_EQ(BuildStatusResponse(405, policy, false).find("\r\nAllow: GET, HEAD\r\n") != std::string::npos, true);
  const std::string page = BuildResponse(200, {"text/html; charset=utf-8", "<p>", kTag}, policy, false);
  // Seven bytes are the four of CRLF CRLF and the three of the body, so nothing follows the body.
  EXPECT_EQ(page.substr(page.size() - 7), "\r\n\r\n<p>");
  EXPECT_NE(page.find("\r\nContent-Length: 3\r\n"), std::string::npos);
  EXPECT_NE(page.find("\r\nETag: " + std::string(kTag) + "\r\n"), std::string::npos);
  // The last argument leaves out the body but not its length: Content-Length stays 3, as in the
  // answer to GET.
  const std::string pageHead = BuildResponse(200, {"text/html; charset=utf-8", "<p>", kTag}, policy, true);
  EXPECT_EQ(pageHead, page.substr(0, page.size() - 3)) << "HEAD: the same head, no body";
  EXPECT_NE(BuildUpgradeResponse("dGhlIHNhbXBsZSBub25jZQ==", policy)
                .find("\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace yoriba
