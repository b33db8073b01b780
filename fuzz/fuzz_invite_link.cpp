// TokenFromInvite on any text, and the round trip through InviteLink.
//
// Properties: TokenFromInvite gives a token or EConvertError naming the
// whole text (up to a zero byte), nothing else; a token is "YR" or "YS" and Base64
// characters only, and comes back unchanged bare, as made into a link, and
// behind the scheme in upper case. A link made from any text holds no "+",
// "/" or "=" and, for a text without "%" (which stays raw in a link) and
// without quotes (which come off its ends), reads back as that text less
// blanks and control bytes at both ends exactly when that is such a token.
//
// Input: the text.

#include <cstdint>
#include <optional>
#include <string>

#include "check.h"
#include "text/convert_error.h"
#include "token/invite_link.h"

namespace {

FUZZ_MODEL bool IsToken(const std::string& text) {
  if (text.size() < 2 || text[0] != 'Y' || (text[1] != 'R' && text[1] != 'S')) return false;
  for (unsigned char c : text) {
    const bool base64 = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '+' || c == '/' || c == '=';
    if (!base64) return false;
  }
  return true;
}

FUZZ_MODEL std::string WithoutBlanksAtEnds(std::string text) {
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.pop_back();
  size_t start = 0;
  while (start < text.size() && static_cast<unsigned char>(text[start]) <= 0x20) ++start;
  return text.substr(start);
}

// ASCII quotes, and the lead byte of the Shift-JIS ones.
FUZZ_MODEL bool HasQuote(const std::string& text) { return text.find_first_of("\"'\x81") != std::string::npos; }

std::optional<std::string> Read(const std::string& text) {
  try {
    return yoriba::TokenFromInvite(text);
  } catch (const yoriba::EConvertError& error) {
    // what() is a C string: a zero byte in the text ends the message there.
    const std::string message = "'" + text + "' is not a Yoriba invite link or connection token";
    FUZZ_CHECK(error.what() == message.substr(0, message.find('\0')));
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  if (const std::optional<std::string> token = Read(text)) {
    FUZZ_CHECK(IsToken(*token));
    FUZZ_CHECK(Read(*token) == token);
    FUZZ_CHECK(Read(yoriba::InviteLink(*token)) == token);
    FUZZ_CHECK(Read("YORIBA:" + *token) == token);
  }

  const std::string link = yoriba::InviteLink(text);
  FUZZ_CHECK(link.find_first_of("+/=") == std::string::npos);
  // Blanks and control bytes come off both ends of what follows the scheme.
  const std::string kept = WithoutBlanksAtEnds(text);
  // A "%" is left as it is (tokens hold none), and decoded when read.
  const std::optional<std::string> back = Read(link);
  if (text.find('%') == std::string::npos && !HasQuote(text)) FUZZ_CHECK(IsToken(kept) ? back == kept : !back);
  return 0;
}
