/*
 * Turns a token into a link and gets it back out of whatever a person pasted. Reading strips
 * blanks and quotes, and for text with the scheme also drops that and a leading "//", decodes the
 * percent escapes and strips once more. UnwrappedInvite does this without judging the result;
 * TokenFromInvite adds the check of prefix and alphabet. Nothing here decrypts, so a text that
 * passes may still fail in ReadToken.
 */
#include "token/invite_link.h"

#include <optional>

#include "text/convert_error.h"
#include "text/trim.h"
#include "token/token.h"

namespace yoriba {
namespace {

constexpr std::string_view kScheme = "yoriba:";

// Folds ASCII letters by hand, so "YORIBA:" matches whatever the locale.
bool StartsWithScheme(std::string_view text) {
  if (text.size() < kScheme.size()) return false;
  for (size_t i = 0; i < kScheme.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kScheme[i]) return false;
  }
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> PercentDecoded(std::string_view text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    // Both digits must be there: for "%4" the test is 0 + 2 >= 2, which stops before reading past
    // the end. "%2B" passes and gives 2 * 16 + 11 = 43, the code of "+".
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = HexValue(text[i + 1]);
    const int low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return decoded;
}

// Quotes that people and programs put around a pasted text: ASCII ones, and
// the Shift-JIS 「」『』“”.
constexpr std::string_view kOpeningQuotes[] = {"\"", "'", "\x81\x75", "\x81\x77", "\x81\x67"};
constexpr std::string_view kClosingQuotes[] = {"\"", "'", "\x81\x76", "\x81\x78", "\x81\x68"};

// Trims blanks, line breaks and quotes from both ends, in any mix.
std::string WithoutBlanksAndQuotes(std::string_view text) {
  std::string rest = Trim(text);
  // Repeats until a whole pass removes nothing, because quotes may nest in an order other than the
  // tables'. With 「"YR"」 the first pass takes the brackets and only the second the ASCII quotes.
  // The two ends are stripped independently, so an unpaired quote goes too.
  for (bool changed = true; changed;) {
    changed = false;
    for (std::string_view quote : kOpeningQuotes) {
      if (rest.starts_with(quote)) {
        rest = Trim(std::string_view(rest).substr(quote.size()));
        changed = true;
      }
    }
    for (std::string_view quote : kClosingQuotes) {
      if (rest.ends_with(quote)) {
        rest = Trim(std::string_view(rest).substr(0, rest.size() - quote.size()));
        changed = true;
      }
    }
  }
  return rest;
}

bool IsTokenCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/' || c == '=';
}

bool LooksLikeToken(std::string_view text) {
  if (!HasTokenPrefix(text)) return false;
  for (char c : text) {
    if (!IsTokenCharacter(c)) return false;
  }
  return true;
}

}  // namespace

std::string InviteLink(std::string_view token) {
  std::string link(kScheme);
  for (char c : token) {
    switch (c) {
      case '+': link += "%2B"; break;
      case '/': link += "%2F"; break;
      case '=': link += "%3D"; break;
      default: link += c;
    }
  }
  return link;
}

std::string UnwrappedInvite(std::string_view text) {
  const std::string bare = WithoutBlanksAndQuotes(text);
  if (!StartsWithScheme(bare)) return bare;
  std::string_view rest = std::string_view(bare).substr(kScheme.size());
  if (rest.substr(0, 2) == "//") rest.remove_prefix(2);
  // Left as it is when it does not decode, so that reading the token names
  // the character it trips on.
  std::optional<std::string> decoded = PercentDecoded(rest);
  // Stripped again because decoding can bring out new blanks or quotes at the ends, such as "%20"
  // or "%22".
  return decoded ? WithoutBlanksAndQuotes(*decoded) : std::string(rest);
}

std::string TokenFromInvite(std::string_view text) {
  const std::string token = UnwrappedInvite(text);
  if (!LooksLikeToken(token)) {
    throw EConvertError("'" + std::string(text) + "' is not a Yoriba invite link or connection token");
  }
  return token;
}

}  // namespace yoriba
