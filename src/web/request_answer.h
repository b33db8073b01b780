#pragma once

// What a room answers an HTTP request, decided from its head alone.
//
//   malformed head, or bytes after it          400
//   a method other than GET and HEAD           405
//   a path other than "/" and "/ws"            404
//   "/" with If-None-Match naming the page     304, else the page
//   "/ws": not GET with a valid upgrade        400
//          (Upgrade: websocket, Connection: upgrade, version 13, a key
//          of 16 bytes)
//          an Origin naming another host       403
//   a room that takes only encrypted guests:
//          anything not through a trusted proxy saying https   403
//
// The host an Origin must name is the request's Host, or the trusted
// proxy's X-Forwarded-Host when it sends one.

#include <optional>
#include <string_view>

#include "web/request_head.h"

namespace yoriba {

enum class RequestAnswer { kPage, kNotModified, kUpgrade, kBadRequest, kForbidden, kNotFound, kMethodNotAllowed };

struct RequestPolicy {
  bool fromTrustedProxy = false;
  bool tlsOnly = false;
  std::string_view pageTag;  // ETag of the page as served, quoted
};

RequestAnswer AnswerRequest(const std::optional<RequestHead>& head, size_t bytesAfterHead,
                            const RequestPolicy& policy);

int StatusCode(RequestAnswer answer);

// The host and port an Origin names ("https://a.example:8443" gives
// "a.example:8443"); empty for "null" and anything without a scheme.
std::string_view OriginAuthority(std::string_view origin);

}  // namespace yoriba
