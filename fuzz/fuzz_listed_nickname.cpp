// ListedNickname against a model, and what it is for: a roster of listed
// names splits back into exactly those names, whatever the guests sent.
//
// Input: nickname lines separated by 0xFE bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "protocol/fixed_texts.h"
#include "protocol/nickname.h"
#include "protocol/roster.h"

namespace {

FUZZ_MODEL bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

FUZZ_MODEL std::string ModelTrim(std::string text) {
  while (!text.empty() && IsBlankOrControl(text.back())) text.pop_back();
  size_t first = 0;
  while (first < text.size() && IsBlankOrControl(text[first])) ++first;
  return text.substr(first);
}

FUZZ_MODEL size_t CharacterSize(std::string_view text, size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  const bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
  return lead && at + 1 < text.size() ? 2 : 1;
}

// Control bytes made blanks, trimmed; whole characters taken while they fit
// in 64 bytes; trimmed again; the reserved and empty names replaced.
FUZZ_MODEL std::string ModelListed(std::string_view line) {
  std::string oneLine;
  for (const char c : line) oneLine += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  const std::string trimmed = ModelTrim(oneLine);
  std::string kept;
  if (trimmed.size() <= 64) {
    kept = trimmed;
  } else {
    for (size_t at = 0; at < trimmed.size();) {
      const size_t size = CharacterSize(trimmed, at);
      if (kept.size() + size > 64) break;
      kept.append(trimmed, at, size);
      at += size;
    }
  }
  kept = ModelTrim(kept);
  if (kept.empty() || kept == yoriba::kHostVoice || kept == yoriba::kLoggingIn) {
    return std::string(yoriba::kDefaultNickname);
  }
  return kept;
}

FUZZ_MODEL void CheckListed(std::string_view line, const std::string& listed) {
  FUZZ_CHECK(listed == ModelListed(line));
  FUZZ_CHECK(!listed.empty() && listed.size() <= yoriba::kMaxNicknameLength);
  for (const char c : listed) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20);
  FUZZ_CHECK(!IsBlankOrControl(listed.front()) && !IsBlankOrControl(listed.back()));
  FUZZ_CHECK(listed != yoriba::kHostVoice && listed != yoriba::kLoggingIn);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> names;
  for (size_t start = 0;;) {
    const size_t end = input.find('\xFE', start);
    const std::string_view line = input.substr(start, end == std::string_view::npos ? end : end - start);
    names.push_back(yoriba::ListedNickname(line));
    CheckListed(line, names.back());
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  FUZZ_CHECK(yoriba::SplitNicknameList(yoriba::BuildRosterPayload(names)) == names);
  return 0;
}
