/*
 * Decides the answer to a request from its parsed head and the room's policy, without building any
 * bytes. AnswerRequest runs its checks in a fixed order and the first that fails settles the
 * answer, so a POST to an unknown path is 405, not 404. StatusCode then maps the decision to its
 * number.
 */
#include "web/request_answer.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "web/websocket_accept.h"

namespace yoriba {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsValidUpgrade(const RequestHead& head) {
  return head.method == "GET" && head.http11 && ListHasToken(head.upgrade, "websocket") &&
         ListHasToken(head.connection, "upgrade") && head.webSocketVersion == "13" &&
         IsWebSocketKey(head.webSocketKey);
}

// If-None-Match compares weakly: W/"x" names "x" too, and "*" names any.
bool NamesTag(std::string_view list, std::string_view tag) {
  // An empty tag would otherwise match an empty entry, as in "a,,b".
  if (tag.empty()) return false;
  return ListHasToken(list, "*") || ListHasToken(list, tag) || ListHasToken(list, "W/" + std::string(tag));
}

}  // namespace

std::string_view OriginAuthority(std::string_view origin) {
  const size_t separator = origin.find("://");
  if (separator == std::string_view::npos || separator == 0) return {};
  origin.remove_prefix(separator + 3);
  return origin.substr(0, origin.find('/'));
}

RequestAnswer AnswerRequest(const std::optional<RequestHead>& head, size_t bytesAfterHead,
                            const RequestPolicy& policy) {
  // A WebSocket client must wait for the 101 before it sends frames, so even an upgrade has
  // nothing after its head.
  if (!head || bytesAfterHead > 0) return RequestAnswer::kBadRequest;
  if (head->method != "GET" && head->method != "HEAD") return RequestAnswer::kMethodNotAllowed;
  const bool isPage = head->path == "/";
  if (!isPage && head->path != "/ws") return RequestAnswer::kNotFound;
  // The header counts only when the request came through the proxy, since a direct client could
  // write it too. It must be "https" alone; a list such as "https, http" fails.
  if (policy.tlsOnly && !(policy.fromTrustedProxy && EqualsIgnoringCase(head->forwardedProto, "https"))) {
    return RequestAnswer::kForbidden;
  }
  if (isPage) {
    return NamesTag(head->ifNoneMatch, policy.pageTag) ? RequestAnswer::kNotModified : RequestAnswer::kPage;
  }
  // HEAD passes the method check above and ends here with 400 on "/ws".
  if (!IsValidUpgrade(*head)) return RequestAnswer::kBadRequest;
  if (head->origin) {
    const std::string_view expected =
        policy.fromTrustedProxy && !head->forwardedHost.empty() ? head->forwardedHost : head->host;
    if (!EqualsIgnoringCase(OriginAuthority(*head->origin), expected)) return RequestAnswer::kForbidden;
  }
  return RequestAnswer::kUpgrade;
}

int StatusCode(RequestAnswer answer) {
  switch (answer) {
    case RequestAnswer::kPage: return 200;
    case RequestAnswer::kNotModified: return 304;
    case RequestAnswer::kUpgrade: return 101;
    case RequestAnswer::kBadRequest: return 400;
    case RequestAnswer::kForbidden: return 403;
    case RequestAnswer::kNotFound: return 404;
    case RequestAnswer::kMethodNotAllowed: return 405;
  }
  return 400;
}

}  // namespace yoriba
