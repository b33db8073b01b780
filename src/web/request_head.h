#pragma once

// The head of an HTTP/1.x request, as far as a room needs it.
//
// Layout: a request line "METHOD SP TARGET SP HTTP/1.x", header lines
// "Name: value", an empty line. Lines end with CR LF or LF alone. The head
// is at most kMaxRequestHead bytes with its empty line. A head is malformed
// when its request line or a header line breaks that grammar, a header line
// starts with a blank (folding), a CR stands alone, the target is not a path
// (absolute and authority forms are for proxies), an HTTP/1.1 request has no
// Host, or Host, Content-Length, Origin or a WebSocket header comes twice.
// A request carrying a body (Content-Length other than 0, Transfer-Encoding)
// is malformed too: a room takes no bodies.
// Methods are case-sensitive; header names are not.

#include <optional>
#include <string>
#include <string_view>

namespace yoriba {

inline constexpr size_t kMaxRequestHead = 8 * 1024;

// Length of the head with its empty line, or 0 while it has not ended.
size_t RequestHeadLength(std::string_view received);

struct RequestHead {
  std::string method;
  std::string path;  // the target without its query
  bool http11 = false;
  std::string host;
  std::optional<std::string> origin;
  std::string upgrade;     // Upgrade, as given
  std::string connection;  // Connection, lists joined with ", "
  std::string webSocketKey;
  std::string webSocketVersion;
  std::string ifNoneMatch;     // lists joined with ", "
  std::string forwardedFor;    // X-Forwarded-For, lists joined with ", "
  std::string forwardedProto;  // X-Forwarded-Proto
  std::string forwardedHost;   // X-Forwarded-Host
};

// The head, with or without its empty line; nothing when it is malformed.
std::optional<RequestHead> ParseRequestHead(std::string_view head);

// True when the comma-separated list holds the token, ignoring case.
bool ListHasToken(std::string_view list, std::string_view token);

// The last entry of an X-Forwarded-For list, trimmed; empty when none.
std::string_view LastForwardedFor(std::string_view list);

}  // namespace yoriba
