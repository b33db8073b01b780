/*
 * Builds the expected texts by hand, unencoded; the three host voice entries share the layout of
 * Entry, and the roster has its own.
 */
#include "support/chat_lines.h"

#include "protocol/fixed_texts.h"

namespace yoriba::test {

std::string Entry(std::string_view sender, std::string_view text) {
  std::string entry = "\x81\x46";  // ：
  entry.append(sender).append("\x81\x46").append(kNow).append("\r\n").append(text).append("\r\n");
  return entry;
}

std::string Greeting() { return Entry(kHostVoice, kGreeting); }

std::string Arrival(std::string_view name) { return Entry(kHostVoice, std::string(name).append(kArrivalSuffix)); }

std::string Departure(std::string_view name) {
  return Entry(kHostVoice, std::string(name).append(kDepartureSuffix));
}

std::string Roster(const std::vector<std::string>& names) {
  std::string message = "@CLIENTS:";
  // The separator goes before each name but the first; an empty list leaves the bare prefix.
  for (size_t i = 0; i < names.size(); ++i) message.append(i == 0 ? "" : "\n").append(names[i]);
  return message;
}

}  // namespace yoriba::test
