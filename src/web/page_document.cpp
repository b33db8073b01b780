/*
 * Builds the page a room serves: FillPage escapes the invite link once through EscapeHtml, fills
 * it in, and derives the ETag from the finished bytes.
 */
#include "web/page_document.h"

#include <openssl/sha.h>

namespace yoriba {

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

ServedPage FillPage(std::string_view html, std::string_view inviteLink) {
  const std::string link = EscapeHtml(inviteLink);
  ServedPage page;
  page.bytes.reserve(html.size());
  for (;;) {
    // The search resumes in the source after each placeholder, so placeholder text inside the link
    // is not expanded again.
    const size_t at = html.find(kInviteLinkPlaceholder);
    page.bytes += html.substr(0, at);
    if (at == std::string_view::npos) break;
    page.bytes += link;
    html.remove_prefix(at + kInviteLinkPlaceholder.size());
  }
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(page.bytes.data()), page.bytes.size(), digest);
  static constexpr char kHex[] = "0123456789abcdef";
  page.tag = "\"";
  // Half of the 32-byte digest is used: 16 bytes give 32 hex digits, 34 characters with the
  // quotes.
  for (size_t i = 0; i < 16; ++i) {
    page.tag += kHex[digest[i] >> 4];
    page.tag += kHex[digest[i] & 0xF];
  }
  page.tag += '"';
  return page;
}

}  // namespace yoriba
