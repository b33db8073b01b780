/*
 * Writes the probe that travels in each spoken line, finds it again in received text, and gives
 * the nicknames and the roster length by which a login is recognized. ProbeText and FindProbe are
 * two ends of one format and must change together, as must Nickname and FullRosterLineLength.
 */
#include "load_lines.h"

#include <cstdio>

namespace yoriba::load {

namespace {

// Must stay equal to the start of the format string in ProbeText.
constexpr std::string_view kProbeMark = "YLD ";
// Holds for guest numbers from 0 to 99999; a sixth digit would make the name longer.
constexpr size_t kNicknameLength = 6;

// Reads decimal digits followed by the given byte, or by the end when the
// byte is 0; false otherwise.
bool ReadNumber(std::string_view& text, char end, uint64_t& value) {
  size_t i = 0;
  value = 0;
  // The largest 64-bit value has 20 digits. A 21st stays in the text and fails the test of what
  // follows.
  while (i < text.size() && i < 20 && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    ++i;
  }
  if (i == 0) return false;
  text.remove_prefix(i);
  if (end == '\0') return text.empty();
  if (text.empty() || text.front() != end) return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

// The longest probe has 46 characters (4 + 10 + 1 + 10 + 1 + 20), so the buffer never cuts one.
std::string ProbeText(const Probe& probe) {
  char text[64];
  const int length = std::snprintf(text, sizeof text, "YLD %u %u %llu", probe.speaker, probe.sequence,
                                   static_cast<unsigned long long>(probe.sentNs));
  return std::string(text, static_cast<size_t>(length));
}

ProbeSearch FindProbe(std::string_view text, Probe& probe) {
  ProbeSearch search;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  const size_t last = text.rfind(kProbeMark);
  if (last == std::string_view::npos) return search;
  // Each mark before the last one belongs to a probe that was cut: "YLD 1 2YLD 3 4 5" gives one
  // garbled mark and the probe 3, 4, 5.
  for (size_t mark = text.find(kProbeMark); mark < last; mark = text.find(kProbeMark, mark + 1)) {
    ++search.garbled;
  }
  text.remove_prefix(last + kProbeMark.size());
  uint64_t speaker = 0;
  uint64_t sequence = 0;
  uint64_t sentNs = 0;
  if (!ReadNumber(text, ' ', speaker) || !ReadNumber(text, ' ', sequence) ||
      !ReadNumber(text, '\0', sentNs) || speaker > UINT32_MAX || sequence > UINT32_MAX) {
    ++search.garbled;
    return search;
  }
  // Reached only with all three numbers good; on the earlier returns the caller's probe is
  // unchanged.
  probe = Probe{static_cast<uint32_t>(speaker), static_cast<uint32_t>(sequence), sentNs};
  search.found = true;
  return search;
}

std::string Nickname(int guest) {
  char name[16];
  std::snprintf(name, sizeof name, "g%05d", guest);
  return name;
}

// Each name takes 7 bytes with its separator, except the last, which has none. Two guests make 9 +
// 14 - 1 = 22 bytes, and Base64 rounds that up to 8 groups of 4, so 32 characters. Needs at least
// one guest.
size_t FullRosterLineLength(int guests) {
  const size_t payload = std::string_view("@CLIENTS:").size() +
                         static_cast<size_t>(guests) * (kNicknameLength + 1) - 1;
  return (payload + 2) / 3 * 4;
}

}  // namespace yoriba::load
