// IPv6 guests as the room counts and bans them, by their /64, and as it
// shares out the roster, by their /48: in a network namespace of the
// test's own whose loopback holds 2001:db8:1::1, 2001:db8:1::2 (one /64),
// 2001:db8:2::1 (another), 2001:db8:1:1::1 to 2001:db8:1:4::1 (more /64s of
// the first /48) and 2001:db8:3::1 (another /48), the room and its guests
// run on one thread that has entered the namespace. Two guests of one /64
// share the per-address limit and a ban; a guest of the other /64 is held
// to neither. Guests of one /48 hold its share of the roster at most.

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/room_host.h"
#include "protocol/fixed_texts.h"
#include "support/bounded_wait.h"
#include "support/chat_lines.h"
#include "support/ipv6_namespace.h"
#include "support/test_client.h"
#include "token/token_key.h"

namespace yoriba {
namespace {

using namespace test;

// The host's address and its guests': two of one /64, another /64, four
// more /64s of the first /48, and another /48.
Ipv6Namespace Slash64Namespace() {
  return Ipv6Namespace({"2001:db8:1::1", "2001:db8:1::2", "2001:db8:2::1", "2001:db8:1:1::1", "2001:db8:1:2::1",
                        "2001:db8:1:3::1", "2001:db8:1:4::1", "2001:db8:3::1"});
}

// A guest from one IPv6 address of the namespace, to the host's.
std::unique_ptr<TestClient> Ipv6Guest(const char* from, uint16_t port) {
  return std::make_unique<TestClient>(TestClient::From{from}, "2001:db8:1::1", port);
}

TEST(HostSlash64NamespaceTest, GuestsOfOneSlash64ShareTheLimitAndTheBanAndAnotherSlash64DoesNot) {
  const Ipv6Namespace network = Slash64Namespace();
  ASSERT_EQ(network.Failure(), "") << "the namespace could not be set up";

  // Everything on one thread inside the namespace; the test's own thread
  // stays where it was.
  std::thread inside([&network] {
    ASSERT_TRUE(network.Enter());
    RoomLimits limits = RoomLimits().WithoutAddressLimits();
    limits.maxPerAddress = 1;
    RoomHost host({[](std::string_view) { return true; }, [](std::string) {}, [] { return kNow; }}, limits);
    host.Start(0, "", kDefaultTokenKey);
    const uint16_t port = host.BoundPort();

    const auto first = Ipv6Guest("2001:db8:1::1", port);
    EXPECT_EQ(first->ReadLine(), Greeting());
    first->SendLine("First");
    ASSERT_TRUE(WaitUntil([&] { return host.Guests().size() == 1 && host.Guests()[0].name == "First"; }));
    EXPECT_EQ(host.Guests()[0].address, "2001:db8:1::1");
    EXPECT_EQ(Ipv6Guest("2001:db8:1::2", port)->ReadLine(), Entry(kHostVoice, kTooManyFromAddress));
    const auto otherSlash64 = Ipv6Guest("2001:db8:2::1", port);
    // A newcomer is owed every line written to all from its listing on: a
    // roster still on its way (rosters go out at their pace) may come first.
    std::optional<std::string> greeting = otherSlash64->ReadLine();
    while (greeting && greeting->starts_with("@CLIENTS:")) greeting = otherSlash64->ReadLine();
    EXPECT_EQ(greeting, Greeting());
    // The greeting goes out before the newcomer is listed.
    ASSERT_TRUE(WaitUntil([&] { return host.Guests().size() == 2; }));

    // A ban from the list takes the guest's whole /64.
    ASSERT_TRUE(host.Ban(host.Guests()[0].id));
    ASSERT_TRUE(WaitUntil([&] { return host.Guests().size() == 1; }));
    EXPECT_EQ(Ipv6Guest("2001:db8:1::2", port)->ReadLine(), Entry(kHostVoice, kAccessBanned));
    // The other /64's guest stayed.
    ASSERT_EQ(host.Guests().size(), 1u);
    EXPECT_EQ(host.Guests()[0].address, "2001:db8:2::1");
  });
  inside.join();
}

// Guests of three /64s of one /48 fill its share; a fourth /64 of it is
// told the room is full at its nickname, a guest of another /48 gets in.
TEST(HostSlash64NamespaceTest, GuestsOfOneSlash48HoldTheirShareOfTheRosterAtMost) {
  const Ipv6Namespace network = Slash64Namespace();
  ASSERT_EQ(network.Failure(), "") << "the namespace could not be set up";

  std::thread inside([&network] {
    ASSERT_TRUE(network.Enter());
    RoomLimits limits = RoomLimits().WithoutAddressLimits();
    limits.rosterBytesPerNetwork = 200;
    RoomHost host({[](std::string_view) { return true; }, [](std::string) {}, [] { return kNow; }}, limits);
    host.Start(0, "", kDefaultTokenKey);
    const uint16_t port = host.BoundPort();
    const auto nickname = [](int number) { return std::to_string(number) + std::string(60, 'n'); };

    // Each 62 bytes with its LF: three fit in 200, a fourth does not.
    std::vector<std::unique_ptr<TestClient>> guests;
    const char* const sameSlash48[] = {"2001:db8:1:1::1", "2001:db8:1:2::1", "2001:db8:1:3::1"};
    for (int i = 0; i < 3; ++i) {
      guests.push_back(Ipv6Guest(sameSlash48[i], port));
      guests.back()->SendLine(nickname(i));
      ASSERT_TRUE(WaitUntil([&] {
        const std::vector<std::string> names = host.RosterNames();
        return names.size() == static_cast<size_t>(i + 1) && names.back() == nickname(i);
      }));
    }
    const auto refused = Ipv6Guest("2001:db8:1:4::1", port);
    refused->SendLine(nickname(3));
    std::optional<std::string> line;
    do {
      line = refused->ReadLine();
    } while (line && *line != Entry(kHostVoice, kRoomFull));
    EXPECT_TRUE(line);
    EXPECT_TRUE(refused->WaitClosed());

    const auto otherSlash48 = Ipv6Guest("2001:db8:3::1", port);
    otherSlash48->SendLine(nickname(4));
    const std::vector<std::string> expected{nickname(0), nickname(1), nickname(2), nickname(4)};
    EXPECT_TRUE(WaitUntil([&] { return host.RosterNames() == expected; }));
  });
  inside.join();
}

}  // namespace
}  // namespace yoriba
