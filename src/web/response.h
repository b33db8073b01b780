#pragma once

// The bytes of a room's HTTP answers. Every answer closes its connection
// (one request per connection) and carries the same security headers: the
// page's Content-Security-Policy, no type sniffing, no referrer.

#include <string>
#include <string_view>

namespace yoriba {

struct ResponseContent {
  std::string_view contentType;
  std::string_view body;
  std::string_view tag;  // ETag, quoted; empty for none
};

// A complete answer; a HEAD request gets the head alone.
std::string BuildResponse(int status, const ResponseContent& content, std::string_view securityPolicy,
                          bool headOnly);

// A short plain-text answer for a status (400, 403, 404, 405).
std::string BuildStatusResponse(int status, std::string_view securityPolicy, bool headOnly);

// 304: the head of the page's answer without its body.
std::string BuildNotModifiedResponse(std::string_view tag, std::string_view securityPolicy);

// 101: the connection becomes a WebSocket.
std::string BuildUpgradeResponse(std::string_view key, std::string_view securityPolicy);

}  // namespace yoriba
