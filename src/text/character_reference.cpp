#include "text/character_reference.h"

#include <optional>

#include "text/cp932.h"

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

// Characters whose appearance would change the log's shape or direction
// rather than add a glyph: controls (Cc), format characters (Cf, every
// bidirectional mark and override among them) and the line and paragraph
// separators.
bool ReshapesText(char32_t c) {
  struct Range {
    char32_t first, last;
  };
  static constexpr Range kRanges[] = {
      {0x0000, 0x001F},   {0x007F, 0x009F},   {0x00AD, 0x00AD},   {0x0600, 0x0605},
      {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},
      {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
      {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},
      {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F},
      {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
  };
  for (const Range& range : kRanges) {
    if (c >= range.first && c <= range.last) return true;
  }
  return false;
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

std::string ShowCharacterReferences(std::string_view utf8) {
  constexpr size_t kMostDigits = 7;  // enough for U+10FFFF
  std::string out;
  out.reserve(utf8.size());
  size_t at = 0;
  while (true) {
    const size_t start = utf8.find("&#", at);
    if (start == std::string_view::npos) break;
    size_t end = start + 2;
    char32_t value = 0;
    while (end < utf8.size() && end - (start + 2) < kMostDigits && utf8[end] >= '0' && utf8[end] <= '9') {
      value = value * 10 + static_cast<char32_t>(utf8[end] - '0');
      ++end;
    }
    const bool shown = end > start + 2 && end < utf8.size() && utf8[end] == ';' && ValidCodePoint(value) &&
                       !ReshapesText(value) && !HasExactCp932Form(value);
    out.append(utf8.substr(at, start - at));
    if (shown) {
      AppendUtf8(out, value);
      at = end + 1;
    } else {
      out.append("&#");
      at = start + 2;
    }
  }
  out.append(utf8.substr(at));
  return out;
}

}  // namespace yoriba
