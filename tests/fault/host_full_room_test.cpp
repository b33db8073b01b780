// A room filled with 60-byte nicknames until the roster would no longer fit
// on one line: the guest that would overflow it is told the room is full
// and closed, at its nickname or, when not even one more "Logging In" fits,
// at its arrival; no guest ever receives a roster it cannot read; once a
// guest leaves, the next one gets in.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "codec/base64.h"
#include "protocol/fixed_texts.h"
#include "protocol/line_reader.h"
#include "support/chat_lines.h"
#include "support/guest_swarm.h"
#include "support/room_under_test.h"

namespace yoriba {
namespace {

using namespace std::chrono_literals;
using namespace test;

std::string Nickname(size_t guest) {
  std::string name = "guest" + std::to_string(guest);
  name.resize(60, '_');
  return name;
}

// Whether a roster listing these names reaches a guest: its line, Base64
// and the CR, within the line limit. Worked out here from the encoder
// itself, apart from the host's own reckoning.
bool Readable(const std::vector<std::string>& names) {
  return EncodeString(Roster(names)).size() + 1 <= kMaxLineLength;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

size_t Count(const GuestSwarm& swarm, size_t guest, const std::string& text) {
  LineId id;
  if (!swarm.Find(text, id)) return 0;
  const std::vector<LineId>& lines = swarm.Lines(guest);
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), id));
}

TEST(HostFullRoomTest, TheGuestThatWouldOverflowTheRosterIsTurnedAwayAndTheNextFitsOnceOneLeaves) {
  const auto host = StartHost(CrowdLimits(kStallLimit));
  GuestSwarm swarm(host->BoundPort());

  std::vector<std::string> names;
  while (Readable([&] {
    std::vector<std::string> more = names;
    more.push_back(Nickname(names.size()));
    return more;
  }())) {
    names.push_back(Nickname(names.size()));
  }
  const size_t fitting = names.size();
  ASSERT_GT(fitting, 100u);

  // All but the last place, then two guests at once for the last one.
  swarm.Arrive(fitting - 1, Nickname, 60s);
  ASSERT_TRUE(swarm.PumpUntil([&] { return LoggedIn(*host) == fitting - 1; }, 60s));
  const size_t first = swarm.Connect();
  const size_t second = swarm.Connect();
  swarm.SendLine(first, Nickname(first));
  swarm.SendLine(second, Nickname(second));
  ASSERT_TRUE(swarm.PumpUntil([&] { return swarm.Ended(first) || swarm.Ended(second); }, 20s));
  const size_t refused = swarm.Ended(first) ? first : second;
  const size_t last = refused == first ? second : first;
  // The refused guest's socket closes before the host takes its entry off
  // the list: wait for both.
  ASSERT_TRUE(swarm.PumpUntil(
      [&] { return LoggedIn(*host) == fitting && host->RosterNames().size() == fitting; }, 20s));
  ASSERT_FALSE(swarm.Ended(last));
  names.back() = Nickname(last);
  // Guests that arrive together are listed in the order their arrivals ran.
  ASSERT_EQ(Sorted(host->RosterNames()), Sorted(names));
  names = host->RosterNames();

  // The refused guest was greeted and listed as "Logging In", heard the
  // room was full, and left unseen: nobody heard its nickname, nor of it.
  const std::string full = Entry(kHostVoice, kRoomFull);
  EXPECT_EQ(Count(swarm, refused, Greeting()), 1u);
  EXPECT_EQ(swarm.Text(swarm.Lines(refused).back()), full);
  EXPECT_EQ(Count(swarm, refused, full), 1u);
  LineId arrival;
  EXPECT_FALSE(swarm.Find(Arrival(Nickname(refused)), arrival));
  ASSERT_TRUE(swarm.PumpUntil([&] { return host->RosterNames() == names; }, 20s));

  // Silent guests take what room is left as "Logging In"; a guest after
  // them does not fit even so and is turned away at its arrival: no
  // greeting, no entry, nothing said to the others. (A broadcast made at
  // the moment of its accept may reach it first.)
  std::vector<std::string> listed = names;
  size_t silent = 0;
  while (Readable([&] {
    std::vector<std::string> more = listed;
    more.emplace_back(kLoggingIn);
    return more;
  }())) {
    listed.emplace_back(kLoggingIn);
    swarm.Connect();
    ++silent;
  }
  ASSERT_TRUE(swarm.PumpUntil([&] { return host->RosterNames().size() == listed.size(); }, 20s));
  const size_t unlisted = swarm.Connect();
  swarm.SendLine(unlisted, Nickname(unlisted));
  ASSERT_TRUE(swarm.PumpUntil([&] { return swarm.Ended(unlisted); }, 20s));
  ASSERT_FALSE(swarm.Lines(unlisted).empty());
  EXPECT_EQ(swarm.Text(swarm.Lines(unlisted).back()), full);
  EXPECT_EQ(Count(swarm, unlisted, full), 1u);
  EXPECT_EQ(Count(swarm, unlisted, Greeting()), 0u);
  EXPECT_EQ(host->RosterNames(), listed);

  // Once a line spoken now has reached everyone, so has everything before it.
  swarm.SendLine(last, "anyone else?");
  const std::string spoken = Entry(Nickname(last), "anyone else?");
  ASSERT_TRUE(swarm.PumpUntil(
      [&] {
        for (size_t g = 0; g < swarm.Count(); ++g) {
          if (!swarm.Ended(g) && Count(swarm, g, spoken) == 0) return false;
        }
        return true;
      },
      20s));
  EXPECT_FALSE(swarm.Find(Arrival(Nickname(unlisted)), arrival));
  for (size_t g = 0; g < swarm.Count(); ++g) EXPECT_EQ(Count(swarm, g, Departure(kLoggingIn)), 0u) << "guest " << g;

  // One leaves; the next one gets in.
  swarm.Reset(0);
  listed.erase(std::find(listed.begin(), listed.end(), Nickname(0)));
  ASSERT_TRUE(swarm.PumpUntil([&] { return Count(swarm, last, Roster(listed)) == 1; }, 20s));
  const size_t newcomer = swarm.Connect();
  swarm.SendLine(newcomer, Nickname(newcomer));
  listed.push_back(Nickname(newcomer));
  ASSERT_TRUE(swarm.PumpUntil([&] { return Count(swarm, newcomer, Roster(listed)) == 1; }, 20s));
  EXPECT_EQ(host->RosterNames(), listed);
  EXPECT_EQ(Count(swarm, newcomer, full), 0u);
  EXPECT_FALSE(swarm.Ended(newcomer));

  // Every line every guest received decodes, and every roster among them
  // fits the line limit.
  EXPECT_EQ(swarm.BadLines(), 0u);
  EXPECT_EQ(swarm.FailedConnects(), 0u);
  std::unordered_set<LineId> received;
  for (size_t g = 0; g < swarm.Count(); ++g) received.insert(swarm.Lines(g).begin(), swarm.Lines(g).end());
  size_t rosters = 0;
  size_t longest = 0;
  for (const LineId id : received) {
    const std::string& text = swarm.Text(id);
    if (text.rfind(kRosterPrefix, 0) != 0) continue;
    ++rosters;
    const size_t line = EncodeString(text).size() + 1;
    longest = std::max(longest, line);
    EXPECT_LE(line, kMaxLineLength) << text.size() << " bytes of roster";
  }
  std::printf("[ figures  ] %zu guests of 60-byte names and %zu silent fit; %zu distinct rosters, "
              "the longest line %zu bytes\n",
              fitting, silent, rosters, longest);
}

}  // namespace
}  // namespace yoriba
