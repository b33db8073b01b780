#include "token/invite_link.h"

#include <optional>

#include "text/convert_error.h"
#include "text/trim.h"

namespace yoriba {
namespace {

constexpr std::string_view kScheme = "yoriba:";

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
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = HexValue(text[i + 1]);
    const int low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return decoded;
}

bool IsTokenCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/' || c == '=';
}

bool LooksLikeToken(std::string_view text) {
  if (text.size() < 2 || text.substr(0, 2) != "YR") return false;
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

std::string TokenFromInvite(std::string_view text) {
  const std::string trimmed = Trim(text);
  std::optional<std::string> token = trimmed;
  if (StartsWithScheme(trimmed)) {
    std::string_view rest = std::string_view(trimmed).substr(kScheme.size());
    if (rest.substr(0, 2) == "//") rest.remove_prefix(2);
    token = PercentDecoded(rest);
  }
  if (!token || !LooksLikeToken(*token)) {
    throw EConvertError("'" + std::string(text) + "' is not a Yoriba invite link or connection token");
  }
  return *token;
}

}  // namespace yoriba
