// Character references both ways. Whatever is received, showing references
// never adds a line break, control, format or bidirectional character and
// keeps UTF-8 valid; whatever is typed (valid UTF-8 with no "&#" of its
// own) comes back exactly, except that a character which would reshape the
// log, or shows nothing of its own, stays a reference.
//
// Input: any bytes, taken as received UTF-8 and, when valid, as typed text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "text/character_reference.h"
#include "text/cp932.h"
#include "text/invisible_character.h"

namespace {

// The code points of valid UTF-8 (overlong forms and surrogates refused).
FUZZ_MODEL std::optional<std::vector<char32_t>> Decode(std::string_view text) {
  std::vector<char32_t> points;
  for (size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    if (length == 0 || at + length > text.size()) return std::nullopt;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
      const auto byte = static_cast<unsigned char>(text[at + i]);
      if ((byte & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (byte & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    points.push_back(c);
    at += length;
  }
  return points;
}

// Characters that change the log's shape: controls, format characters (the
// bidirectional ones among them), line and paragraph separators.
FUZZ_MODEL bool Reshapes(char32_t c) {
  static constexpr char32_t kFormat[][2] = {
      {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
      {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
      {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
      {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
      {0xE0020, 0xE007F}};
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  for (const auto& range : kFormat) {
    if (c >= range[0] && c <= range[1]) return true;
  }
  return false;
}

FUZZ_MODEL size_t ReshapingCount(const std::vector<char32_t>& points) {
  size_t count = 0;
  for (const char32_t c : points) count += Reshapes(c) ? 1 : 0;
  return count;
}

FUZZ_MODEL std::string Utf8(const std::vector<char32_t>& points) {
  std::string out;
  for (const char32_t c : points) {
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
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::optional<std::vector<char32_t>> typed = Decode(input);
  const std::string shown = yoriba::ShowCharacterReferences(input);
  if (!typed) return 0;

  // Received: valid stays valid, and nothing that reshapes the log appears.
  const std::optional<std::vector<char32_t>> shownPoints = Decode(shown);
  FUZZ_CHECK(shownPoints.has_value());
  FUZZ_CHECK(ReshapingCount(*shownPoints) == ReshapingCount(*typed));
  FUZZ_CHECK(shown.size() <= input.size());

  // Typed: every character arrives.
  if (input.find("&#") != std::string::npos) return 0;
  const std::string sent = yoriba::Utf8ToCp932WithReferences(input);
  std::string expected;
  for (const char32_t c : *typed) {
    if ((Reshapes(c) || yoriba::IsInvisibleCharacter(c)) && !yoriba::HasExactCp932Form(c)) {
      expected += "&#" + std::to_string(static_cast<uint32_t>(c)) + ";";
    } else {
      expected += Utf8({c});
    }
  }
  FUZZ_CHECK(yoriba::ShowCharacterReferences(yoriba::Cp932ToUtf8(sent)) == expected);
  return 0;
}
