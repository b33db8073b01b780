#pragma once

// Cutting received bytes into lines, done by the tests on their own
// (independently of the program's line reader): a line ends at LF, one CR
// before it is dropped, there is no length limit.

#include <optional>
#include <string>

namespace yoriba::test {

// Takes the first whole line out of received; nothing while received holds
// no LF yet.
inline std::optional<std::string> TakeLine(std::string& received) {
  const size_t end = received.find('\n');
  if (end == std::string::npos) return std::nullopt;
  std::string line = received.substr(0, end);
  received.erase(0, end + 1);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace yoriba::test
