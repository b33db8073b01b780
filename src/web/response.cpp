/*
 * Writes the room's HTTP answers as complete byte strings. Each builder starts with StatusLine,
 * adds its own headers, then the shared ones from AppendSecurityHeaders, and closes the head with
 * an empty line. Policy, tag and content type are copied in as given, so they must hold no line
 * breaks.
 */
#include "web/response.h"

#include "web/websocket_accept.h"

namespace yoriba {
namespace {

std::string_view Reason(int status) {
  switch (status) {
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 503: return "Service Unavailable";
  }
  return "Error";
}

std::string StatusLine(int status) {
  std::string line = "HTTP/1.1 ";
  line += std::to_string(status);
  line += ' ';
  line += Reason(status);
  line += "\r\n";
  return line;
}

void AppendSecurityHeaders(std::string& out, std::string_view securityPolicy) {
  out += "Content-Security-Policy: ";
  out += securityPolicy;
  // The leading CR LF ends the policy's own line.
  out +=
      "\r\nX-Content-Type-Options: nosniff\r\n"
      "Referrer-Policy: no-referrer\r\n";
}

}  // namespace

std::string BuildResponse(int status, const ResponseContent& content, std::string_view securityPolicy,
                          bool headOnly) {
  std::string out = StatusLine(status);
  out += "Content-Type: ";
  out += content.contentType;
  // Counts the body even when headOnly leaves it out, so a HEAD request learns the size a GET
  // would bring.
  out += "\r\nContent-Length: " + std::to_string(content.body.size()) + "\r\n";
  // With a tag, no-cache lets a browser keep the page but makes it ask again each time with
  // If-None-Match. Without one there is nothing to compare, so nothing is stored.
  if (!content.tag.empty()) {
    out += "ETag: ";
    out += content.tag;
    out += "\r\nCache-Control: no-cache\r\n";
  } else {
    out += "Cache-Control: no-store\r\n";
  }
  // HTTP requires a 405 to list the methods that are allowed.
  if (status == 405) out += "Allow: GET, HEAD\r\n";
  AppendSecurityHeaders(out, securityPolicy);
  out += "Connection: close\r\n\r\n";
  if (!headOnly) out += content.body;
  return out;
}

std::string BuildStatusResponse(int status, std::string_view securityPolicy, bool headOnly) {
  std::string body = std::to_string(status);
  body += ' ';
  body += Reason(status);
  body += '\n';
  // The content only views body, which lives until the answer has been built.
  return BuildResponse(status, {"text/plain; charset=utf-8", body, {}}, securityPolicy, headOnly);
}

// Repeats the ETag and caching rule of the full answer, so the browser's stored copy stays usable.
std::string BuildNotModifiedResponse(std::string_view tag, std::string_view securityPolicy) {
  std::string out = StatusLine(304);
  out += "ETag: ";
  out += tag;
  out += "\r\nCache-Control: no-cache\r\n";
  AppendSecurityHeaders(out, securityPolicy);
  out += "Connection: close\r\n\r\n";
  return out;
}

// Has no "Connection: close", because the connection stays open and carries WebSocket frames right
// after the empty line.
std::string BuildUpgradeResponse(std::string_view key, std::string_view securityPolicy) {
  std::string out = StatusLine(101);
  out +=
      "Upgrade: websocket\r\n"
      "Connection: Upgrade\r\n"
      "Sec-WebSocket-Accept: ";
  out += WebSocketAccept(key);
  out += "\r\n";
  AppendSecurityHeaders(out, securityPolicy);
  out += "\r\n";
  return out;
}

}  // namespace yoriba
