/*
 * Takes a browser's raw bytes to a finished answer. WebDoor::AnswerRequest finds the end of the
 * head, parses it, lets the free function of the same name decide, and builds the matching
 * response. The filled page is shared between threads as an immutable object that SetInviteLink
 * replaces whole.
 */
#include "web/web_door.h"

#include "web/request_answer.h"
#include "web/request_head.h"
#include "web/response.h"

namespace yoriba {

WebDoor::WebDoor(std::string_view html, std::string securityPolicy)
    : html_(html), securityPolicy_(std::move(securityPolicy)) {
  // Fills the page with an empty link at once, so page_ is never null when a request comes.
  SetInviteLink({});
}

void WebDoor::SetInviteLink(std::string_view link) {
  // Filling and hashing happen before the lock is taken, so requests wait only for the pointer to
  // be exchanged.
  auto page = std::make_shared<const ServedPage>(FillPage(html_, link));
  std::lock_guard lock(lock_);
  page_ = std::move(page);
}

std::optional<WebDoor::Answer> WebDoor::AnswerRequest(std::string_view received, bool fromTrustedProxy,
                                                      bool tlsOnly) const {
  const size_t length = RequestHeadLength(received.substr(0, kMaxRequestHead));
  if (length == 0) {
    // Below 8192 bytes the head may still end; from there on it is too long and gets a 400.
    if (received.size() < kMaxRequestHead) return std::nullopt;
    return Answer{400, BuildStatusResponse(400, securityPolicy_, false), {}};
  }
  std::shared_ptr<const ServedPage> page;
  {
    std::lock_guard lock(lock_);
    // This copy keeps the page alive while policy.pageTag views its tag, and keeps body and ETag
    // from the same page if the link changes meanwhile.
    page = page_;
  }
  const std::optional<RequestHead> head = ParseRequestHead(received.substr(0, length));
  RequestPolicy policy;
  policy.fromTrustedProxy = fromTrustedProxy;
  policy.tlsOnly = tlsOnly;
  policy.pageTag = page->tag;
  // The qualified name is needed, since the plain one would find this member function.
  const RequestAnswer answer = yoriba::AnswerRequest(head, received.size() - length, policy);
  Answer result;
  result.status = StatusCode(answer);
  const bool headOnly = head && head->method == "HEAD";
  if (fromTrustedProxy && head) result.forwardedFor = LastForwardedFor(head->forwardedFor);
  switch (answer) {
    case RequestAnswer::kPage:
      result.bytes = BuildResponse(200, {"text/html; charset=utf-8", page->bytes, page->tag}, securityPolicy_, headOnly);
      break;
    case RequestAnswer::kNotModified:
      result.bytes = BuildNotModifiedResponse(page->tag, securityPolicy_);
      break;
    case RequestAnswer::kUpgrade:
      // An upgrade is decided only for a parsed head with a valid key, so head holds a value here.
      result.bytes = BuildUpgradeResponse(head->webSocketKey, securityPolicy_);
      break;
    default:
      result.bytes = BuildStatusResponse(result.status, securityPolicy_, headOnly);
      break;
  }
  return result;
}

std::string WebDoor::StatusAnswer(int status) const { return BuildStatusResponse(status, securityPolicy_, false); }

std::string WebDoor::RefusalPage(int status, std::string_view sentence, bool headOnly) const {
  std::string body =
      "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>Yoriba</title></head>"
      "<body><p>";
  // Escaped, so that the sentence shows as text and cannot add markup.
  body += EscapeHtml(sentence);
  body += "</p></body></html>\n";
  return BuildResponse(status, {"text/html; charset=utf-8", body, {}}, securityPolicy_, headOnly);
}

}  // namespace yoriba
