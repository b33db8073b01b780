/*
 * Reads the head of an HTTP request strictly and keeps the few headers a room uses.
 * RequestHeadLength finds where the head ends in the bytes received so far, and ParseRequestHead
 * then takes that part line by line, giving up at the first thing it does not accept. Headers that
 * may come once go through SetOnce, while list headers are joined by AppendToList. ListHasToken
 * and LastForwardedFor later read those joined lists.
 */
#include "web/request_head.h"

#include <algorithm>
#include <cctype>

namespace yoriba {
namespace {

bool IsTokenChar(char c) {
  // The cast matters: std::isalnum is undefined for a negative char, which bytes above 0x7F are
  // where char is signed.
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar); }

// Visible ASCII, blanks and tabs, and bytes above 0x7F (obsolete text that
// we keep, never interpret).
bool IsFieldValue(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 0x20 && byte != 0x7F);
  });
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Sets a header that may come once; false when it came before.
bool SetOnce(std::string& field, bool& seen, std::string_view value) {
  // The flag, not an empty field, records the first header, so a header with an empty value still
  // counts as having come.
  if (seen) return false;
  seen = true;
  field = value;
  return true;
}

// "keep-alive" followed by a second header "Upgrade" gives "keep-alive, Upgrade", the same as one
// header holding both.
void AppendToList(std::string& field, std::string_view value) {
  if (!field.empty()) field += ", ";
  field += value;
}

// In "GET /ws?x=1 HTTP/1.1" the blanks stand at 3 and 11, so the target is the seven characters
// between them and the path becomes "/ws". A further blank would fall into the version and fail
// the comparison. The request may be partly filled when this returns false, so the caller must
// drop it.
bool ParseRequestLine(std::string_view line, RequestHead& request) {
  const size_t firstBlank = line.find(' ');
  if (firstBlank == std::string_view::npos) return false;
  const size_t secondBlank = line.find(' ', firstBlank + 1);
  if (secondBlank == std::string_view::npos) return false;
  const std::string_view method = line.substr(0, firstBlank);
  const std::string_view target = line.substr(firstBlank + 1, secondBlank - firstBlank - 1);
  const std::string_view version = line.substr(secondBlank + 1);
  if (!IsToken(method)) return false;
  if (version == "HTTP/1.1") {
    request.http11 = true;
  } else if (version != "HTTP/1.0") {
    return false;
  }
  if (target.empty() || target.front() != '/') return false;
  if (!std::all_of(target.begin(), target.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte < 0x7F;
      })) {
    return false;
  }
  request.method = method;
  // Without "?" or "#" the search gives npos and the whole target is kept. Percent escapes stay as
  // they are.
  request.path = target.substr(0, target.find_first_of("?#"));
  return true;
}

}  // namespace

// "GET / HTTP/1.1" with CR LF twice has its first LF at 15, and the result is 18. A head cut off
// after the second CR still gives 0, so the caller can ask again with more bytes.
size_t RequestHeadLength(std::string_view received) {
  // The head ends at an empty line: LF, then LF or CR LF.
  for (size_t i = received.find('\n'); i != std::string_view::npos; i = received.find('\n', i + 1)) {
    if (i + 1 < received.size() && received[i + 1] == '\n') return i + 2;
    if (i + 2 < received.size() && received[i + 1] == '\r' && received[i + 2] == '\n') return i + 3;
  }
  return 0;
}

std::optional<RequestHead> ParseRequestHead(std::string_view head) {
  RequestHead request;
  bool first = true;
  bool seenHost = false, seenOrigin = false, seenLength = false, seenKey = false, seenVersion = false,
       seenUpgrade = false, seenProto = false, seenForwardedHost = false;
  std::string origin;
  while (!head.empty()) {
    const size_t end = head.find('\n');
    std::string_view line = head.substr(0, end);
    // Only the view moves on; line still points into the caller's bytes. A last line without LF
    // uses up the rest.
    head.remove_prefix(end == std::string_view::npos ? head.size() : end + 1);
    // One CR belongs to the line end. Any other is refused, because readers that disagree on where
    // a line ends would see different headers.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find('\r') != std::string_view::npos) return std::nullopt;
    if (first) {
      if (!ParseRequestLine(line, request)) return std::nullopt;
      first = false;
      continue;
    }
    if (line.empty()) {
      if (!head.empty()) return std::nullopt;  // an empty line inside the head
      break;
    }
    // The first colon ends the name, so a value such as "a.example:8443" keeps its port.
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = TrimBlanks(line.substr(colon + 1));
    // A name that starts or ends with a blank is folding or a smuggling trick.
    if (!IsToken(name) || !IsFieldValue(value)) return std::nullopt;
    // Stays true for headers not named below: they must keep to the grammar but are otherwise
    // ignored.
    bool fine = true;
    if (EqualsIgnoringCase(name, "Host")) {
      fine = SetOnce(request.host, seenHost, value);
    } else if (EqualsIgnoringCase(name, "Origin")) {
      fine = SetOnce(origin, seenOrigin, value);
    } else if (EqualsIgnoringCase(name, "Content-Length")) {
      std::string length;
      // Only the exact text "0" passes, and a second Content-Length is refused even when both are
      // "0".
      fine = SetOnce(length, seenLength, value) && length == "0";
    } else if (EqualsIgnoringCase(name, "Transfer-Encoding")) {
      fine = false;
    } else if (EqualsIgnoringCase(name, "Upgrade")) {
      fine = SetOnce(request.upgrade, seenUpgrade, value);
    } else if (EqualsIgnoringCase(name, "Connection")) {
      AppendToList(request.connection, value);
    } else if (EqualsIgnoringCase(name, "Sec-WebSocket-Key")) {
      fine = SetOnce(request.webSocketKey, seenKey, value);
    } else if (EqualsIgnoringCase(name, "Sec-WebSocket-Version")) {
      fine = SetOnce(request.webSocketVersion, seenVersion, value);
    } else if (EqualsIgnoringCase(name, "If-None-Match")) {
      AppendToList(request.ifNoneMatch, value);
    } else if (EqualsIgnoringCase(name, "X-Forwarded-For")) {
      AppendToList(request.forwardedFor, value);
    } else if (EqualsIgnoringCase(name, "X-Forwarded-Proto")) {
      fine = SetOnce(request.forwardedProto, seenProto, value);
    } else if (EqualsIgnoringCase(name, "X-Forwarded-Host")) {
      fine = SetOnce(request.forwardedHost, seenForwardedHost, value);
    }
    if (!fine) return std::nullopt;
  }
  // Nothing was read, as the input was empty.
  if (first) return std::nullopt;
  // HTTP/1.0 does not require a Host, so there it may be missing.
  if (request.http11 && !seenHost) return std::nullopt;
  // Keeps a missing Origin apart from one that came with an empty value.
  if (seenOrigin) request.origin = origin;
  return request;
}

// In "keep-alive, Upgrade" the first entry fails, then " Upgrade" is trimmed and matches
// "upgrade". Entries must match whole, so "upgrade2" would not.
bool ListHasToken(std::string_view list, std::string_view token) {
  while (!list.empty()) {
    const size_t comma = list.find(',');
    if (EqualsIgnoringCase(TrimBlanks(list.substr(0, comma)), token)) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

// Each proxy adds the address it saw at the end, so the last entry comes from the nearest one,
// while those before it may have been sent by the client. "a, b" gives "b".
std::string_view LastForwardedFor(std::string_view list) {
  const size_t comma = list.rfind(',');
  return TrimBlanks(comma == std::string_view::npos ? list : list.substr(comma + 1));
}

}  // namespace yoriba
