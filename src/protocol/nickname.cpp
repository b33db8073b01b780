#include "protocol/nickname.h"

#include <algorithm>

#include "protocol/fixed_texts.h"
#include "text/character_reference.h"
#include "text/comparable_form.h"
#include "text/cp932.h"
#include "text/trim.h"

namespace yoriba {
namespace {

constexpr std::string_view kIdeographicSpace = "\x81\x40";

// A byte that opens a two-byte character in code page 932.
bool IsLeadByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The length of the character that starts at position of text.
size_t CharacterSize(std::string_view text, size_t position) {
  return IsLeadByte(text[position]) && position + 1 < text.size() ? 2 : 1;
}

// The longest start of text of at most limit bytes that ends between characters.
std::string_view CutBetweenCharacters(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = 0;
  while (end < text.size()) {
    const size_t next = end + (IsLeadByte(text[end]) ? 2 : 1);
    if (next > limit) break;
    end = next;
  }
  return text.substr(0, end);
}

// Trims blanks and control bytes, and ideographic spaces, from both ends,
// as long as either is there.
std::string TrimWithIdeographicSpaces(std::string_view text) {
  std::string trimmed = Trim(text);
  for (;;) {
    size_t start = 0;
    while (trimmed.compare(start, kIdeographicSpace.size(), kIdeographicSpace) == 0) {
      start += kIdeographicSpace.size();
    }
    // The end is found reading from the start: a trailing 0x81 0x40 may
    // be the second half of one character and the first of the next.
    size_t end = start;
    for (size_t position = start; position < trimmed.size();) {
      const size_t size = CharacterSize(trimmed, position);
      const bool space = trimmed.compare(position, size, kIdeographicSpace) == 0;
      position += size;
      if (!space) end = position;
    }
    if (start == 0 && end == trimmed.size()) return trimmed;
    trimmed = Trim(std::string_view(trimmed).substr(start, end - start));
  }
}

}  // namespace

std::string ListedNickname(std::string_view nicknameLine) {
  std::string oneLine(nicknameLine);
  const auto isControl = [](char c) { return static_cast<unsigned char>(c) < 0x20; };
  std::replace_if(oneLine.begin(), oneLine.end(), isControl, ' ');
  const std::string visible = RemoveInvisibleReferences(oneLine);
  std::string name =
      TrimWithIdeographicSpaces(CutBetweenCharacters(TrimWithIdeographicSpaces(visible), kMaxNicknameLength));
  static const std::string hostVoice = ComparableNickname(kHostVoice);
  static const std::string placeholder = ComparableNickname(kLoggingIn);
  const std::string comparable = ComparableNickname(name);
  if (comparable.empty() || comparable == hostVoice || comparable == placeholder) {
    return std::string(kDefaultNickname);
  }
  return name;
}

std::string ComparableNickname(std::string_view name) { return ComparableForm(Cp932ToUtf8(name)); }

std::string UnlistedNickname(const std::string& name, const std::function<bool(std::string_view)>& listed) {
  if (!listed(name)) return name;
  for (int number = 2;; ++number) {
    const std::string suffix = " (" + std::to_string(number) + ")";
    std::string candidate(CutBetweenCharacters(name, kMaxNicknameLength - suffix.size()));
    candidate += suffix;
    if (!listed(candidate)) return candidate;
  }
}

}  // namespace yoriba
