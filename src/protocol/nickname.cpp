#include "protocol/nickname.h"

#include <algorithm>

#include "protocol/fixed_texts.h"
#include "text/trim.h"

namespace yoriba {
namespace {

// A byte that opens a two-byte character in code page 932.
bool IsLeadByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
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

}  // namespace

std::string ListedNickname(std::string_view nicknameLine) {
  std::string oneLine(nicknameLine);
  const auto isControl = [](char c) { return static_cast<unsigned char>(c) < 0x20; };
  std::replace_if(oneLine.begin(), oneLine.end(), isControl, ' ');
  std::string name = Trim(CutBetweenCharacters(Trim(oneLine), kMaxNicknameLength));
  if (name.empty() || name == kHostVoice || name == kLoggingIn) return std::string(kDefaultNickname);
  return name;
}

}  // namespace yoriba
