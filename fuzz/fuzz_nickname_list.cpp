// SplitNicknameList against a byte-at-a-time model, and the round trip of a
// roster the host builds with BuildRosterPayload.
//
// Input: the payload to split, then (after the first 0xFF byte, if any) a
// list of nicknames separated by 0xFE bytes for the round trip.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "protocol/roster.h"

namespace {

// One item per line; CR LF, lone CR and lone LF each end a line; a zero byte
// ends the payload; a break at the very end adds no item.
FUZZ_MODEL std::vector<std::string> ModelSplit(std::string_view payload) {
  std::vector<std::string> items;
  std::string current;
  bool open = false;      // bytes seen since the last break
  bool afterCr = false;   // the previous byte was a CR
  for (const char c : payload) {
    if (c == '\0') break;
    if (c == '\n' && afterCr) {
      afterCr = false;
      continue;  // the LF of a CR LF
    }
    afterCr = c == '\r';
    if (c == '\r' || c == '\n') {
      items.push_back(current);
      current.clear();
      open = false;
    } else {
      current += c;
      open = true;
    }
  }
  if (open) items.push_back(current);
  return items;
}

FUZZ_MODEL bool IsBreakOrEnd(char c) { return c == '\r' || c == '\n' || c == '\0'; }

FUZZ_MODEL void CheckSplit(std::string_view payload) {
  const std::vector<std::string> items = yoriba::SplitNicknameList(payload);
  FUZZ_CHECK(items == ModelSplit(payload));
  for (const std::string& item : items) {
    for (const char c : item) FUZZ_CHECK(!IsBreakOrEnd(c));
  }
}

// Names as a host lists them (no line breaks or zero bytes inside), taken
// from list with 0xFE between them, go through BuildRosterPayload and back.
FUZZ_MODEL void CheckRoundTrip(std::string_view list) {
  std::vector<std::string> names(1);
  for (const char c : list) {
    if (c == '\xFE') {
      names.emplace_back();
    } else if (!IsBreakOrEnd(c)) {
      names.back() += c;
    }
  }
  const std::string built = yoriba::BuildRosterPayload(names);
  // The list comes back whole, except that an empty last name leaves only
  // the final LF, which adds no item.
  std::vector<std::string> expected = names;
  if (expected.back().empty()) expected.pop_back();
  FUZZ_CHECK(yoriba::SplitNicknameList(built) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t marker = input.find('\xFF');
  const std::string_view payload = input.substr(0, marker);

  CheckSplit(payload);

  if (marker != std::string_view::npos) CheckRoundTrip(input.substr(marker + 1));
  return 0;
}
