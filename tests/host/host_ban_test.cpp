// Removing guests, seen from the guests and the operator: a kicked guest
// is told so alone, then departs like any other after one line that tells
// the room why; the host window's own guest, known by its connection, is
// never removed, whoever shares its address; a banned address
// (an IPv4 address or range) is refused at connect with one line and one
// debug line a minute, and the host's own list of guests follows arrivals
// and departures with each guest's own address. Other machines are other
// loopback addresses.

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "host/room_host.h"
#include "net/connection_ends.h"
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

  // The listed guest that is the host window's own, if any.
  std::optional<std::string> OwnGuestName() {
    for (const RoomHost::Guest& guest : host.Guests()) {
      if (guest.own) return guest.name;
    }
    return std::nullopt;
  }

  // Expects removed to be told notice, after the lines to everyone before
  // it, and then closed with nothing more.
  static void ExpectToldAndClosed(TestClient& removed, std::string_view notice) {
    const std::string told = Entry(kHostVoice, notice);
    std::optional<std::string> line;
    do {
      line = removed.ReadLine();
    } while (line && *line != told);
    EXPECT_EQ(line, told);
    int skipped = -1;
    EXPECT_TRUE(removed.WaitClosed(kWait, &skipped));
    EXPECT_EQ(skipped, 0);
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
  // Told alone: the room reads the kick in the third person.
  ExpectToldAndClosed(*troll, kKickedNotice);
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
  ExpectToldAndClosed(*troll, kBannedNotice);
  ExpectToldAndClosed(*friendOfTroll, kBannedNotice);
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
  ExpectToldAndClosed(*inRange, kBannedNotice);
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

// Every window on a machine, and every guest behind one home router,
// shares one address: the host window's own guest is known by the ends of
// its connection instead, and a ban of its address ends everyone else
// there.
TEST_F(HostBanTest, TheHostWindowsOwnGuestIsKnownByItsConnectionAndNoRemovalEndsIt) {
  auto own = LogIn("127.0.0.1", "Own");
  auto other = LogIn("127.0.0.1", "Other");
  auto third = LogIn("127.0.0.1", "Third");
  auto elsewhere = LogIn("127.0.0.2", "Elsewhere");
  EXPECT_EQ(OwnGuestName(), std::nullopt);
  host.SpareOwnGuest(GuestSideEnds(own->Fd()));
  EXPECT_EQ(OwnGuestName(), "Own");
  const uint64_t ownId = *IdOf("Own");

  EXPECT_FALSE(host.Kick(ownId));
  EXPECT_FALSE(host.Ban(ownId));
  EXPECT_EQ(DebugLinesWith("Banned: 127.0.0.1/32"), 0u);
  EXPECT_TRUE(host.Ban(*IdOf("Other")));
  ExpectToldAndClosed(*other, kBannedNotice);
  ExpectToldAndClosed(*third, kBannedNotice);
  EXPECT_TRUE(WaitUntil([&] { return host.RosterNames() == std::vector<std::string>{"Own", "Elsewhere"}; }));
  // The ban holds for every newcomer from there, another window included.
  auto newcomer = Connect("127.0.0.1");
  ExpectBanned(*newcomer);

  // A ban file's range spares it too; the others in it go.
  host.SetFileBans({*BanRange::Parse("127.0.0.0/8")});
  ExpectToldAndClosed(*elsewhere, kBannedNotice);
  EXPECT_TRUE(WaitUntil([&] { return host.RosterNames() == std::vector<std::string>{"Own"}; }));
  own->SendLine("still here");
  std::optional<std::string> line;
  do {
    line = own->ReadLine();
  } while (line && *line != Entry("Own", "still here"));
  EXPECT_EQ(line, Entry("Own", "still here"));
}

// The window learns its connection's ends once its connect returns, which
// may be before or after the room lists it; the room takes either order.
// Here the ends are known first: the socket is bound before it connects.
TEST_F(HostBanTest, TheOwnGuestIsKnownWhenItsEndsAreToldBeforeItArrives) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
  ConnectionEnds ends;
  socklen_t size = sizeof ends.guest;
  ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&ends.guest), &size), 0);
  sockaddr_in room = from;
  room.sin_port = htons(host.BoundPort());
  std::memcpy(&ends.room, &room, sizeof room);
  host.SpareOwnGuest(ends);

  auto before = Connect("127.0.0.1");  // another connection from the same address first
  EXPECT_TRUE(before->ReadLine());
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&room), sizeof room), 0);
  EXPECT_TRUE(WaitUntil([&] { return host.Guests().size() == 2; }));
  const std::vector<RoomHost::Guest> guests = host.Guests();
  ASSERT_EQ(guests.size(), 2u);
  EXPECT_FALSE(guests[0].own);
  EXPECT_TRUE(guests[1].own);
  EXPECT_TRUE(host.Ban(guests[0].id));
  ExpectToldAndClosed(*before, kBannedNotice);
  EXPECT_TRUE(WaitUntil([&] { return host.Guests().size() == 1; }));
  EXPECT_TRUE(host.Guests()[0].own);
  close(fd);
}

}  // namespace
}  // namespace yoriba
