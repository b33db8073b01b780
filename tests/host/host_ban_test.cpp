// Removing guests, seen from the guests and the operator: a kicked guest
// departs like any other after one line that says why, a banned address
// (an IPv4 address or range) is refused at connect with one line and one
// debug line a minute, and the host's own list of guests follows arrivals
// and departures with each guest's own address. Other machines are other
// loopback addresses.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/room_host.h"
#include "protocol/fixed_texts.h"
#include "support/bounded_wait.h"
#include "support/chat_lines.h"
#include "support/recorded_room.h"
#include "support/test_client.h"

namespace yoriba {
namespace {

using namespace test;

class HostBanTest : public testing::Test, protected RecordedRoom {
 protected:
  HostBanTest() { Start(); }

  std::optional<uint64_t> IdOf(const std::string& name) {
    for (const RoomHost::Guest& guest : host.Guests()) {
      if (guest.name == name) return guest.id;
    }
    return std::nullopt;
  }

  // Expects refused to be told it is banned and closed.
  static void ExpectBanned(TestClient& refused) {
    EXPECT_EQ(refused.ReadLine(), Entry(kHostVoice, kAccessBanned));
    int skipped = -1;
    EXPECT_TRUE(refused.WaitClosed(kWait, &skipped));
    EXPECT_EQ(skipped, 0);
  }
};

TEST_F(HostBanTest, TheListOfGuestsShowsEachGuestsOwnAddressAndFollowsArrivalsAndDepartures) {
  auto a = LogIn("127.0.0.2", "A");
  auto waiting = Connect("127.0.0.3");
  EXPECT_EQ(waiting->ReadLine(), Greeting());
  EXPECT_TRUE(WaitUntil([&] { return host.Guests().size() == 2; }));
  std::vector<RoomHost::Guest> guests = host.Guests();
  ASSERT_EQ(guests.size(), 2u);
  EXPECT_EQ(guests[0].name, "A");
  EXPECT_EQ(guests[0].address, "127.0.0.2");
  EXPECT_EQ(guests[1].name, std::string(kLoggingIn));
  EXPECT_EQ(guests[1].address, "127.0.0.3");
  EXPECT_NE(guests[0].id, guests[1].id);

  waiting->SendLine("B");
  EXPECT_TRUE(WaitUntil([&] { return host.Guests().size() == 2 && host.Guests()[1].name == "B"; }));
  EXPECT_EQ(host.Guests()[1].id, guests[1].id);
  a->Close();
  EXPECT_TRUE(WaitUntil([&] { return host.Guests().size() == 1; }));
  EXPECT_EQ(host.Guests()[0].name, "B");
}

TEST_F(HostBanTest, AKickedGuestDepartsAfterALineThatSaysWhyAndMayComeBack) {
  auto observer = LogIn("127.0.0.1", "Observer");
  auto troll = LogIn("127.0.0.2", "Troll");
  EXPECT_EQ(observer->ReadLine(), Arrival("Troll"));
  EXPECT_EQ(observer->ReadLine(), Roster({"Observer", "Troll"}));

  const std::optional<uint64_t> id = IdOf("Troll");
  ASSERT_TRUE(id);
  EXPECT_TRUE(host.Kick(*id));
  EXPECT_TRUE(troll->WaitClosed());
  EXPECT_EQ(observer->ReadLine(), Entry(kHostVoice, "Troll" + std::string(kKickedSuffix)));
  EXPECT_EQ(observer->ReadLine(), Departure("Troll"));
  EXPECT_EQ(observer->ReadLine(), Roster({"Observer"}));
  EXPECT_FALSE(host.Kick(*id));  // gone already
  EXPECT_TRUE(WaitUntil([&] { return DebugLinesWith("Kicked: Troll from 127.0.0.2") == 1; }));

  // A kick is no ban.
  auto back = Connect("127.0.0.2");
  EXPECT_EQ(back->ReadLine(), Greeting());
}

TEST_F(HostBanTest, ABannedAddressIsRefusedAtConnectWithOneDebugLineAndOtherAddressesAreNot) {
  auto observer = LogIn("127.0.0.1", "Observer");
  auto troll = LogIn("127.0.0.2", "Troll");
  auto friendOfTroll = LogIn("127.0.0.2", "Second");  // same address: goes with it
  auto bystander = LogIn("127.0.0.3", "Bystander");
  for (int skip = 0; skip < 6; ++skip) EXPECT_TRUE(observer->ReadLine());

  const std::optional<uint64_t> id = IdOf("Troll");
  ASSERT_TRUE(id);
  EXPECT_TRUE(host.Ban(*id));
  EXPECT_TRUE(troll->WaitClosed());
  EXPECT_TRUE(friendOfTroll->WaitClosed());
  EXPECT_TRUE(WaitUntil([&] { return host.RosterNames() == std::vector<std::string>{"Observer", "Bystander"}; }));

  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE(attempt);
    auto refused = Connect("127.0.0.2");
    ExpectBanned(*refused);
  }
  EXPECT_EQ(DebugLinesWith("Banned: 127.0.0.2/32"), 1u);
  EXPECT_EQ(DebugLinesWith("Refused: banned 127.0.0.2 (127.0.0.2/32)"), 1u);
  EXPECT_EQ(host.RosterNames(), (std::vector<std::string>{"Observer", "Bystander"}));

  auto newcomer = Connect("127.0.0.4");
  EXPECT_EQ(newcomer->ReadLine(), Greeting());
}

TEST_F(HostBanTest, ABanFromTheWindowEndsWithTheRoom) {
  auto troll = LogIn("127.0.0.2", "Troll");
  ASSERT_TRUE(host.Ban(*IdOf("Troll")));
  EXPECT_TRUE(troll->WaitClosed());
  ASSERT_TRUE(host.StopHosting());
  Start();
  auto back = Connect("127.0.0.2");
  EXPECT_EQ(back->ReadLine(), Greeting());
}

TEST_F(HostBanTest, FileBansEndTheGuestsInThemAndAreReplacedWhole) {
  auto observer = LogIn("127.0.0.1", "Observer");
  auto inRange = LogIn("127.0.0.5", "InRange");
  auto outside = LogIn("127.0.0.9", "Outside");
  for (int skip = 0; skip < 4; ++skip) EXPECT_TRUE(observer->ReadLine());

  host.SetFileBans({*BanRange::Parse("127.0.0.4/30")});  // 127.0.0.4 to 127.0.0.7
  EXPECT_TRUE(inRange->WaitClosed());
  EXPECT_EQ(observer->ReadLine(), Entry(kHostVoice, "InRange" + std::string(kKickedSuffix)));
  EXPECT_EQ(observer->ReadLine(), Departure("InRange"));
  EXPECT_EQ(observer->ReadLine(), Roster({"Observer", "Outside"}));
  auto refused = Connect("127.0.0.6");
  ExpectBanned(*refused);

  // A ban file read anew takes the place of the old one; nobody else goes.
  host.SetFileBans({*BanRange::Parse("127.0.0.8/32")});
  auto welcome = Connect("127.0.0.6");
  EXPECT_EQ(welcome->ReadLine(), Greeting());
  auto newlyBanned = Connect("127.0.0.8");
  ExpectBanned(*newlyBanned);
  // The greeting goes out before the newcomer is listed.
  const std::vector<std::string> listed{"Observer", "Outside", std::string(kLoggingIn)};
  EXPECT_TRUE(WaitUntil([&] { return host.RosterNames() == listed; }));
}

}  // namespace
}  // namespace yoriba
