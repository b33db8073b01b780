/*
 * Works on line numbers instead of texts: one pass collects the broadcasts of each guest and picks
 * the longest list, a second compares every list with the end of that one.
 */
#include "support/broadcast_order.h"

#include <algorithm>

#include "support/chat_lines.h"

namespace yoriba::test {

std::vector<LineId> Broadcasts(const GuestSwarm& swarm, size_t guest) {
  std::vector<LineId> lines = swarm.Lines(guest);
  LineId greeting;
  // While no guest has received the greeting it has no number, and there is nothing to take out.
  if (swarm.Find(Greeting(), greeting)) {
    const auto found = std::find(lines.begin(), lines.end(), greeting);
    if (found != lines.end()) lines.erase(found);
  }
  return lines;
}

testing::AssertionResult TailsOfOneOrder(const GuestSwarm& swarm, const std::vector<size_t>& guests,
                                         std::vector<LineId>& longest) {
  std::vector<std::vector<LineId>> received;
  longest.clear();
  for (const size_t g : guests) {
    received.push_back(Broadcasts(swarm, g));
    if (received.back().size() > longest.size()) longest = received.back();
  }
  testing::AssertionResult result = testing::AssertionSuccess();
  bool ordered = true;
  for (size_t i = 0; i < guests.size(); ++i) {
    const std::vector<LineId>& lines = received[i];
    // No list is longer than longest, so the start stays in range: with longest 7 8 9, a guest's 8
    // 9 is compared from the 8 on. An empty list passes.
    if (std::equal(lines.begin(), lines.end(), longest.end() - static_cast<ptrdiff_t>(lines.size()))) continue;
    if (ordered) result = testing::AssertionFailure() << "not tails of the longest (" << longest.size() << " lines):";
    ordered = false;
    result << " guest " << guests[i] << " (" << lines.size() << " lines)";
  }
  return result;
}

}  // namespace yoriba::test
