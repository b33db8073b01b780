/*
 * Scans from the front and stops at the first deciding byte.
 */
#include "web/first_bytes.h"

namespace yoriba {

FirstBytesKind ClassifyFirstBytes(std::string_view received) {
  if (received.empty()) return FirstBytesKind::kUndecided;
  if (received.front() == '\x16') return FirstBytesKind::kTls;
  const std::string_view head = received.substr(0, kFirstBytesNeeded);
  for (const char byte : head) {
    if (byte == ' ') return FirstBytesKind::kHttp;
    if (byte == '\n') return FirstBytesKind::kPlain;
  }
  // "GET" alone stays undecided until more arrives, while eight bytes without a blank or LF count
  // as plain.
  return head.size() == kFirstBytesNeeded ? FirstBytesKind::kPlain : FirstBytesKind::kUndecided;
}

}  // namespace yoriba
