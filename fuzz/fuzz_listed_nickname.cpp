// ListedNickname against a model, and what it is for: a roster of listed
// (and numbered, UnlistedNickname) names splits back into exactly those
// names, whatever the guests sent, and no two are the same.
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
#include "text/character_reference.h"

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

// The characters of a text, read from its start.
FUZZ_MODEL std::vector<std::string> Characters(std::string_view text) {
  std::vector<std::string> characters;
  for (size_t at = 0; at < text.size();) {
    const size_t size = CharacterSize(text, at);
    characters.emplace_back(text.substr(at, size));
    at += size;
  }
  return characters;
}

FUZZ_MODEL bool IsIdeographicSpace(const std::string& character) { return character == "\x81\x40"; }

// Blanks and control bytes, and ideographic spaces, off both ends until
// neither is left.
FUZZ_MODEL std::string ModelTrimBoth(std::string text) {
  for (;;) {
    std::vector<std::string> characters = Characters(ModelTrim(text));
    size_t first = 0;
    size_t last = characters.size();
    while (first < last && IsIdeographicSpace(characters[first])) ++first;
    while (last > first && IsIdeographicSpace(characters[last - 1])) --last;
    std::string trimmed;
    for (size_t i = first; i < last; ++i) trimmed += characters[i];
    if (trimmed == text) return text;
    text = trimmed;
  }
}

// Control bytes made blanks; references to characters that show nothing
// dropped (which characters those are is Unicode's data, taken from the
// text library as it is); trimmed (ideographic spaces too); whole
// characters taken while they fit in 64 bytes; trimmed again; names that
// read as a reserved one as they show (the comparable form, Unicode's data
// again), and empty ones, replaced.
FUZZ_MODEL std::string ModelListed(std::string_view line) {
  std::string oneLine;
  for (const char c : line) oneLine += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  const std::string trimmed = ModelTrimBoth(yoriba::RemoveInvisibleReferences(oneLine));
  std::string kept;
  for (const std::string& character : Characters(trimmed)) {
    if (kept.size() + character.size() > 64) break;
    kept += character;
  }
  kept = ModelTrimBoth(kept);
  const std::string shown = yoriba::ComparableNickname(kept);
  if (shown.empty() || shown == yoriba::ComparableNickname(yoriba::kHostVoice) ||
      shown == yoriba::ComparableNickname(yoriba::kLoggingIn)) {
    return std::string(yoriba::kDefaultNickname);
  }
  return kept;
}

FUZZ_MODEL void CheckListed(std::string_view line, const std::string& listed) {
  FUZZ_CHECK(listed == ModelListed(line));
  FUZZ_CHECK(!listed.empty() && listed.size() <= yoriba::kMaxNicknameLength);
  for (const char c : listed) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20);
  FUZZ_CHECK(!IsBlankOrControl(listed.front()) && !IsBlankOrControl(listed.back()));
  FUZZ_CHECK(listed.rfind("\x81\x40", 0) != 0);
  FUZZ_CHECK(listed != yoriba::kHostVoice && listed != yoriba::kLoggingIn);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> names;
  for (size_t start = 0;;) {
    const size_t end = input.find('\xFE', start);
    const std::string_view line = input.substr(start, end == std::string_view::npos ? end : end - start);
    const std::string listed = yoriba::ListedNickname(line);
    CheckListed(line, listed);
    // As the room lists it: never under a name already listed.
    const std::string unlisted = yoriba::UnlistedNickname(listed, [&names](std::string_view candidate) {
      for (const std::string& name : names) {
        if (name == candidate) return true;
      }
      return false;
    });
    FUZZ_CHECK(unlisted.size() <= yoriba::kMaxNicknameLength);
    FUZZ_CHECK(unlisted == listed || unlisted.rfind(")") == unlisted.size() - 1);
    for (const std::string& name : names) FUZZ_CHECK(name != unlisted);
    names.push_back(unlisted);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  FUZZ_CHECK(yoriba::SplitNicknameList(yoriba::BuildRosterPayload(names)) == names);
  return 0;
}
