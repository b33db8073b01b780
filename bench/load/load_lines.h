#pragma once

// The texts the load program sends and looks for.
//
// A speaker's line carries "YLD <speaker> <sequence> <send time>", the time
// in nanoseconds of the monotonic clock, so that whoever receives it knows
// where it came from, where it belongs and how long it travelled. The host
// wraps it in a chat entry and a plain relay prefixes it, so receivers look
// for it anywhere in the text; it must end the text (a CR LF may follow), so
// that a line a relay has cut and glued to another is never taken for one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace yoriba::load {

struct Probe {
  uint32_t speaker = 0;
  uint32_t sequence = 0;
  uint64_t sentNs = 0;
};

std::string ProbeText(const Probe& probe);

struct ProbeSearch {
  bool found = false;  // probe holds the probe that ends the text
  int garbled = 0;     // marks of probes that were cut short by what follows them
};
ProbeSearch FindProbe(std::string_view text, Probe& probe);

// "g" and five digits: every nickname has the same length, so the length of
// a roster line tells how many guests it lists by nickname.
std::string Nickname(int guest);

// The Base64 form of "@CLIENTS:", which begins every encoded roster line.
inline constexpr std::string_view kEncodedRosterPrefix = "QENMSUVOVFM6";

// The length of the encoded roster line (without CR LF) that lists all of
// guests by their nicknames; a roster that still lists "Logging In" (10
// bytes instead of 6) is longer.
size_t FullRosterLineLength(int guests);

}  // namespace yoriba::load
