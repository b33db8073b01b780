/*
 * Drives a WebDoor with whole request texts and reads back the status, bytes and forwarded address
 * of its answers. The page is a template: a new invite link changes the page and with it the
 * entity tag, so one test takes the tag from an answer and sends it in the next requests. An
 * answer is absent until the head has ended or outgrown its limit.
 */
#include "web/web_door.h"

#include <gtest/gtest.h>

#include <string>

namespace yoriba {
namespace {

constexpr std::string_view kPage = "<a href=\"%INVITE_LINK%\">join</a>";

std::string Tag(const std::string& answer) {
  const size_t at = answer.find("\r\nETag: ");
  if (at == std::string::npos) return {};
  // Eight skips the CRLF, the name, the colon and the blank, leaving the value up to the next
  // CRLF.
  return answer.substr(at + 8, answer.find("\r\n", at + 8) - at - 8);
}

TEST(WebDoorTest, ServesThePageWithTheCurrentInviteLink) {
  WebDoor door(kPage, "default-src 'none'");
  door.SetInviteLink("yoriba:YRabc");
  EXPECT_FALSE(door.AnswerRequest("GET / HTTP/1.1\r\nHost: a\r\n", false, false)) << "the head has not ended";
  const auto page = door.AnswerRequest("GET / HTTP/1.1\r\nHost: a\r\n\r\n", false, false);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->bytes.find("\r\n\r\n<a href=\"yoriba:YRabc\">join</a>"), std::string::npos);
  const std::string tag = Tag(page->bytes);
  const auto again = door.AnswerRequest("GET / HTTP/1.1\r\nHost: a\r\nIf-None-Match: " + tag + "\r\n\r\n", false, false);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 304);
  door.SetInviteLink("yoriba:YRdef");
  const auto changed = door.AnswerRequest("GET / HTTP/1.1\r\nHost: a\r\nIf-None-Match: " + tag + "\r\n\r\n", false, false);
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->status, 200) << "a new link is a new page";
  EXPECT_NE(Tag(changed->bytes), tag);
}

TEST(WebDoorTest, HeadsOverTheLimitAndForwardedAddresses) {
  WebDoor door(kPage, "default-src 'none'");
  // The head has no end and is longer than the limit, so an answer must come now instead of a wait
  // for more bytes.
  const std::string endless = "GET / HTTP/1.1\r\nX-Long: " + std::string(kMaxRequestHead, 'a');
  const auto tooLong = door.AnswerRequest(endless, false, false);
  ASSERT_TRUE(tooLong);
  EXPECT_EQ(tooLong->status, 400);
  const std::string proxied = "GET / HTTP/1.1\r\nHost: a\r\nX-Forwarded-For: 192.0.2.1, 198.51.100.9\r\n\r\n";
  EXPECT_EQ(door.AnswerRequest(proxied, true, false)->forwardedFor, "198.51.100.9");
  EXPECT_EQ(door.AnswerRequest(proxied, false, false)->forwardedFor, "") << "only a trusted proxy names the guest";
}

TEST(WebDoorTest, RefusalPageCarriesTheSentenceEscaped) {
  WebDoor door(kPage, "default-src 'none'");
  const std::string page = door.RefusalPage(503, "満員です<>", false);
  EXPECT_EQ(page.rfind("HTTP/1.1 503 Service Unavailable\r\n", 0), 0u);
  EXPECT_NE(page.find("<p>満員です&lt;&gt;</p>"), std::string::npos);
  // The last argument marks a HEAD request, which gets no body.
  EXPECT_EQ(door.RefusalPage(403, "x", true).find("<p>"), std::string::npos);
}

}  // namespace
}  // namespace yoriba
