#include "text/character_reference.h"

#include <optional>
#include <utility>

#include "text/cp932.h"
#include "text/invisible_character.h"

namespace yoriba {
namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;

bool ValidCodePoint(char32_t c) { return c <= kLastCodePoint && !(c >= 0xD800 && c <= 0xDFFF); }

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Utf8Of(char32_t c) {
  std::string out;
  AppendUtf8(out, c);
  return out;
}

// The code point at the front of text and its length in bytes; nothing for
// bytes that are not well-formed UTF-8 (overlong forms and surrogates
// included).
std::optional<std::pair<char32_t, size_t>> NextCodePoint(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return std::pair<char32_t, size_t>{lead, 1};
  size_t length;
  char32_t c;
  char32_t least;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() < length) return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (byte(i) & 0x3F);
  }
  if (c < least || !ValidCodePoint(c)) return std::nullopt;
  return std::pair<char32_t, size_t>{c, length};
}

// The Shift-JIS form of a non-ASCII code point, when CP932 reads it back as
// the same character. glibc never maps a non-ASCII character to "?", so a
// "?" in the result is the converter's refusal.
std::optional<std::string> ExactCp932Form(char32_t c) {
  const std::string utf8 = Utf8Of(c);
  std::string sjis = Utf8ToCp932(utf8);
  if (sjis.find('?') != std::string::npos || Cp932ToUtf8(sjis) != utf8) return std::nullopt;
  return sjis;
}

void AppendReference(std::string& out, char32_t c) {
  out += "&#";
  out += std::to_string(static_cast<uint32_t>(c));
  out += ';';
}

}  // namespace

bool HasExactCp932Form(char32_t c) {
  if (c < 0x80) return true;
  if (!ValidCodePoint(c)) return false;
  return ExactCp932Form(c).has_value();
}

std::string Utf8ToCp932WithReferences(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    const auto next = NextCodePoint(utf8);
    if (!next) {
      out += '?';
      utf8.remove_prefix(1);
      continue;
    }
    const auto [c, length] = *next;
    utf8.remove_prefix(length);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (std::optional<std::string> sjis = ExactCp932Form(c)) {
      out += *sjis;
    } else {
      AppendReference(out, c);
    }
  }
  return out;
}

namespace {

// text with each reference "&#N;" (N a valid code point of 1 to 7 digits)
// for which replace(N) gives a text replaced by it; everything else as
// written. "&", "#", digits and ";" lie below 0x40, where no Shift-JIS
// trail byte does, so this reads UTF-8 and Shift-JIS alike.
template <typename Replace>
std::string ReplaceReferences(std::string_view text, Replace replace) {
  constexpr size_t kMostDigits = 7;  // enough for U+10FFFF
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (true) {
    const size_t start = text.find("&#", at);
    if (start == std::string_view::npos) break;
    size_t end = start + 2;
    char32_t value = 0;
    while (end < text.size() && end - (start + 2) < kMostDigits && text[end] >= '0' && text[end] <= '9') {
      value = value * 10 + static_cast<char32_t>(text[end] - '0');
      ++end;
    }
    std::optional<std::string> replacement;
    if (end > start + 2 && end < text.size() && text[end] == ';' && ValidCodePoint(value)) {
      replacement = replace(value);
    }
    out.append(text.substr(at, start - at));
    if (replacement) {
      out.append(*replacement);
      at = end + 1;
    } else {
      out.append("&#");
      at = start + 2;
    }
  }
  out.append(text.substr(at));
  return out;
}

}  // namespace

std::string ShowCharacterReferences(std::string_view utf8) {
  return ReplaceReferences(utf8, [](char32_t c) -> std::optional<std::string> {
    if (IsInvisibleCharacter(c) || HasExactCp932Form(c)) return std::nullopt;
    return Utf8Of(c);
  });
}

std::string DecodeCharacterReferences(std::string_view utf8) {
  return ReplaceReferences(utf8, [](char32_t c) -> std::optional<std::string> { return Utf8Of(c); });
}

std::string RemoveInvisibleReferences(std::string_view text) {
  return ReplaceReferences(text, [](char32_t c) -> std::optional<std::string> {
    if (!IsInvisibleCharacter(c)) return std::nullopt;
    return std::string();
  });
}

}  // namespace yoriba
