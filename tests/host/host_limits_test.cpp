// The limits one address is held to, seen from the guests: connections at
// once, connect rate and login time; and what the room declines to relay
// because no guest could read it. Other machines are other loopback
// addresses.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/room_host.h"
#include "host/roster_book.h"
#include "protocol/fixed_texts.h"
#include "support/bounded_wait.h"
#include "support/chat_lines.h"
#include "support/recorded_room.h"
#include "support/test_client.h"

namespace yoriba {
namespace {

using namespace test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// No limits per address but the one a test is about.
RoomLimits Only(void (*turnOn)(RoomLimits&)) {
  RoomLimits limits = RoomLimits().WithoutAddressLimits();
  turnOn(limits);
  return limits;
}

TEST(HostLimitsTest, AConnectionOverThePerAddressLimitIsToldWhyAndNothingReachesTheRoom) {
  RecordedRoom room(Only([](RoomLimits& limits) { limits.maxPerAddress = 2; }));
  room.Start();
  auto observer = room.LogIn("127.0.0.1", "Observer");
  auto first = room.LogIn("127.0.0.2", "A");
  auto second = room.LogIn("127.0.0.2", "B");
  for (int extra = 0; extra < 3; ++extra) {
    SCOPED_TRACE(extra);
    auto refused = room.Connect("127.0.0.2");
    EXPECT_EQ(refused->ReadLine(), Entry(kHostVoice, kTooManyFromAddress));
    int skipped = -1;
    EXPECT_TRUE(refused->WaitClosed(kWait, &skipped));
    EXPECT_EQ(skipped, 0);
  }
  EXPECT_EQ(room.host.RosterNames(), (std::vector<std::string>{"Observer", "A", "B"}));

  // Another machine gets in at once, and the room heard of nobody between.
  const Clock::time_point knocked = Clock::now();
  auto newcomer = room.Connect("127.0.0.3");
  EXPECT_EQ(newcomer->ReadLine(), Greeting());
  newcomer->SendLine("C");
  EXPECT_EQ(newcomer->ReadLine(), Arrival("C"));
  std::printf("[ figures  ] the newcomer from another address was in %.0f ms after connecting\n",
              std::chrono::duration<double, std::milli>(Clock::now() - knocked).count());
  EXPECT_EQ(observer->ReadLine(), Arrival("A"));
  EXPECT_EQ(observer->ReadLine(), Roster({"Observer", "A"}));
  EXPECT_EQ(observer->ReadLine(), Arrival("B"));
  EXPECT_EQ(observer->ReadLine(), Roster({"Observer", "A", "B"}));
  EXPECT_EQ(observer->ReadLine(), Arrival("C"));
  EXPECT_EQ(observer->ReadLine(), Roster({"Observer", "A", "B", "C"}));
  // One line for the operator, however many were refused within the minute.
  EXPECT_EQ(room.DebugLinesWith("Refused: too many connections from 127.0.0.2"), 1u);

  // Once one of them has gone, the address may connect again. Its place is
  // given back as its connection's thread finishes, just after the
  // departure went out, so a knock right after the departure may still be
  // refused.
  first->Close();
  EXPECT_EQ(observer->ReadLine(), Departure("A"));
  // The guest leaves the list before its connection has ended and given its
  // place back: knock until the place is free.
  std::optional<std::string> answer;
  EXPECT_TRUE(WaitUntil([&] {
    answer = room.Connect("127.0.0.2")->ReadLine();
    return answer != Entry(kHostVoice, kTooManyFromAddress);
  }));
  EXPECT_EQ(answer, Greeting());
}

// Ten connections at once, then one each two seconds: closing them does not
// give the allowance back.
TEST(HostLimitsTest, ConnectingFasterThanTheRateIsRefusedAndReconnectingDoesNotRefillIt) {
  RecordedRoom room(Only([](RoomLimits& limits) { limits.connectRate = 30; }));
  room.Start();
  // Each stays until all are in: a departure broadcast meanwhile could
  // reach a newcomer before its greeting, as the host lists a connection
  // from its accept on.
  std::vector<std::unique_ptr<TestClient>> guests;
  for (int i = 0; i < 10; ++i) {
    guests.push_back(room.Connect("127.0.0.2"));
    ASSERT_EQ(guests.back()->ReadLine(), Greeting()) << i;
  }
  guests.clear();
  ASSERT_TRUE(WaitUntil([&] { return room.host.RosterNames().empty(); }));
  for (int i = 0; i < 2; ++i) {
    auto refused = room.Connect("127.0.0.2");
    EXPECT_EQ(refused->ReadLine(), Entry(kHostVoice, kConnectingTooFast)) << i;
    EXPECT_TRUE(refused->WaitClosed());
  }
  auto other = room.Connect("127.0.0.3");
  EXPECT_EQ(other->ReadLine(), Greeting());
  EXPECT_TRUE(room.WaitForDebugLine("Refused: connecting too often from 127.0.0.2"));
}

TEST(HostLimitsTest, AConnectionSilentPastTheLoginTimeIsEndedAndANicknameInTimeIsNot) {
  RecordedRoom room(Only([](RoomLimits& limits) { limits.loginTimeout = 1s; }));
  room.Start();
  auto observer = room.LogIn("127.0.0.1", "Observer");
  const Clock::time_point connected = Clock::now();
  auto silent = room.Connect("127.0.0.2");
  ASSERT_EQ(silent->ReadLine(), Greeting());
  auto late = room.Connect("127.0.0.3");
  ASSERT_EQ(late->ReadLine(), Greeting());
  std::this_thread::sleep_for(500ms);
  late->SendLine("Late");

  int skipped = -1;
  EXPECT_TRUE(silent->WaitClosed(kWait, &skipped));
  EXPECT_GE(Clock::now() - connected, 900ms);
  EXPECT_EQ(skipped, 2);  // Late's arrival and roster
  EXPECT_EQ(observer->ReadLine(), Arrival("Late"));
  EXPECT_TRUE(observer->ReadLine());
  // It leaves like any guest that leaves before its nickname: no departure
  // line, only a roster that takes back the one that named it.
  EXPECT_EQ(observer->ReadLine(), Roster({"Observer", "Late"}));
  EXPECT_TRUE(room.WaitForDebugLine("Ended: no nickname within the login time from 127.0.0.2"));

  std::this_thread::sleep_for(1s);  // well past the deadline of the others
  late->SendLine("still here");
  for (TestClient* guest : {observer.get(), late.get()}) {
    std::optional<std::string> line;
    do {
      line = guest->ReadLine();
    } while (line && *line != Entry("Late", "still here"));
    EXPECT_TRUE(line);
  }
}

// Connections that never send a nickname: a few are listed as "Logging
// In", the rest wait unlisted, and a nickname from any of them lists it.
// None of them is heard of when it leaves.
TEST(HostLimitsTest, AFewSilentConnectionsAreListedAndTheRestWaitUnlisted) {
  RecordedRoom room(RoomLimits().WithoutAddressLimits());
  room.Start();
  auto observer = room.LogIn("127.0.0.1", "Observer");
  std::vector<std::unique_ptr<TestClient>> silent;
  constexpr size_t kSilent = RosterBook::kListedPlaceholders + 12;
  for (size_t i = 0; i < kSilent; ++i) {
    silent.push_back(room.Connect(("127.0.1." + std::to_string(1 + i)).c_str()));
    ASSERT_EQ(silent.back()->ReadLine(), Greeting()) << i;
  }
  std::vector<std::string> listed{"Observer"};
  listed.resize(1 + RosterBook::kListedPlaceholders, std::string(kLoggingIn));
  EXPECT_EQ(room.host.RosterNames(), listed);

  // The last of them, unlisted, logs in like anyone and is listed last.
  silent.back()->SendLine("Late");
  EXPECT_EQ(silent.back()->ReadLine(), Arrival("Late"));
  listed.push_back("Late");
  EXPECT_EQ(room.host.RosterNames(), listed);
  EXPECT_EQ(observer->ReadLine(), Arrival("Late"));
  EXPECT_EQ(observer->ReadLine(), Roster(listed));

  // The rest leave: no departure line, only rosters (at their pace), the
  // last of them listing those who stay.
  for (size_t i = 0; i + 1 < kSilent; ++i) silent[i]->Close();
  ASSERT_TRUE(WaitUntil([&] { return room.host.RosterNames().size() == 2; }));
  observer->SendLine("after them");
  const std::string spoken = Entry("Observer", "after them");
  const std::string last = Roster({"Observer", "Late"});
  bool heardSpoken = false;
  bool heardLast = false;
  while (!heardSpoken || !heardLast) {
    const std::optional<std::string> line = observer->ReadLine();
    ASSERT_TRUE(line);
    if (*line == spoken) {
      heardSpoken = true;
      continue;
    }
    EXPECT_EQ(line->rfind(kRosterPrefix, 0), 0u) << *line;
    heardLast = *line == last;
  }
}

// One network's guests may hold a share of the roster: past it a guest of
// that network is told the room is full at its nickname, while a guest of
// another network still gets in.
TEST(HostLimitsTest, OneNetworkCannotFillTheRoster) {
  RecordedRoom room(Only([](RoomLimits& limits) { limits.rosterBytesPerNetwork = 200; }));
  room.Start();
  auto observer = room.LogIn("127.0.0.1", "Observer");
  const auto nickname = [](int number) { return std::to_string(number) + std::string(60, 'n'); };
  std::vector<std::unique_ptr<TestClient>> crowd;
  for (int i = 0; i < 3; ++i) crowd.push_back(room.LogIn(("127.0.1." + std::to_string(1 + i)).c_str(), nickname(i)));
  auto refused = room.Connect("127.0.1.200");
  ASSERT_EQ(refused->ReadLine(), Greeting());
  refused->SendLine(nickname(3));
  EXPECT_EQ(refused->ReadLine(), Entry(kHostVoice, kRoomFull));
  EXPECT_TRUE(refused->WaitClosed());
  auto newcomer = room.LogIn("127.0.2.1", nickname(4));
  EXPECT_EQ(room.host.RosterNames(),
            (std::vector<std::string>{"Observer", nickname(0), nickname(1), nickname(2), nickname(4)}));
}

// A text of 12285 bytes is the longest a guest can send, but wrapped in its
// chat entry it makes a line that every guest would drop.
TEST(HostLimitsTest, AnEntryLongerThanAGuestReadsIsNotRelayed) {
  RecordedRoom room(RoomLimits().WithoutAddressLimits());
  room.Start();
  auto taro = room.LogIn("127.0.0.1", "Taro");
  auto reader = room.LogIn("127.0.0.2", "Reader");
  EXPECT_EQ(taro->ReadLine(), Arrival("Reader"));
  EXPECT_TRUE(taro->ReadLine());
  const std::string longest(12285, 'x');
  taro->SendLine(longest);
  const std::string fits(12200, 'y');
  taro->SendLine(fits);
  for (TestClient* guest : {taro.get(), reader.get()}) EXPECT_EQ(guest->ReadLine(), Entry("Taro", fits));
  const std::string expected = kNow + " Line from Taro not relayed: ";
  const std::vector<std::string> lines = room.DebugLines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [&](const std::string& line) { return line.rfind(expected, 0) == 0; }));
}

// A guest that reads nothing is ended by the host, on either ground, and
// the operator reads which address and why.
TEST(HostLimitsTest, TheOperatorReadsWhichGuestTheHostEndedAndWhy) {
  struct Case {
    const char* name;
    size_t queueLimit;
    std::chrono::milliseconds stallLimit;
    std::string line;
  };
  const Case cases[] = {
      {"queue limit", 64 * 1024, 60s, "Ended: send queue limit passed by 127.0.0.2"},
      {"stall", 256 * 1024 * 1024, 300ms, "Ended: nothing read for the stall limit by 127.0.0.2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RoomLimits limits = RoomLimits().WithoutAddressLimits();
    limits.sendQueueLimit = c.queueLimit;
    limits.stallLimit = c.stallLimit;
    RecordedRoom room(limits);  // a room of its own per case, with its own limits
    room.Start();
    TestClient talker(room.host.BoundPort());
    talker.SendLine("Talker");
    auto stuck = room.Connect("127.0.0.2");
    stuck->SendLine("Stuck");
    const std::string text(12000, 't');
    bool reported = false;
    // Bounded by time, not by lines: on a loaded machine the writers may
    // take longer than a fixed number of lines to find the guest stuck.
    const auto deadline = std::chrono::steady_clock::now() + 4 * kWait;
    for (int i = 0; !reported && std::chrono::steady_clock::now() < deadline; ++i) {
      talker.SendLine(text);
      std::optional<std::string> line;
      do {
        line = talker.ReadLine();
      } while (line && *line != Entry("Talker", text));
      ASSERT_TRUE(line);
      reported = room.DebugLinesWith(c.line) > 0;
      if (i % 50 == 49) std::this_thread::sleep_for(50ms);  // time for a stall to show
    }
    EXPECT_TRUE(reported);
  }
}

}  // namespace
}  // namespace yoriba
