/*
 * Checks three views of a peer's socket address: its text, the unit it is counted under, and
 * whether two ends or two whole connections are the same. The two builders below make complete
 * addresses with one fixed port, so the tables vary only the address unless a test changes the
 * port itself. An IPv4-mapped IPv6 address has to behave as plain IPv4 in all three views.
 * Addresses of neither family give an empty text and a default PeerAddress.
 */
#include "net/peer_address.h"

#include "net/connection_ends.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <string>

namespace yoriba {
namespace {

// The port is fixed at 4000, so two results for the same text are the same end. EXPECT is used
// because ASSERT cannot leave a function that returns a value.
sockaddr_storage Ipv4(const char* text) {
  sockaddr_storage storage{};
  auto& address = reinterpret_cast<sockaddr_in&>(storage);
  address.sin_family = AF_INET;
  address.sin_port = htons(4000);
  EXPECT_EQ(inet_pton(AF_INET, text, &address.sin_addr), 1) << text;
  return storage;
}

sockaddr_storage Ipv6(const char* text) {
  sockaddr_storage storage{};
  auto& address = reinterpret_cast<sockaddr_in6&>(storage);
  address.sin6_family = AF_INET6;
  address.sin6_port = htons(4000);
  EXPECT_EQ(inet_pton(AF_INET6, text, &address.sin6_addr), 1) << text;
  return storage;
}

TEST(PeerAddressTest, TextOfEachFamily) {
  struct Case {
    const char* name;
    sockaddr_storage address;
    std::string text;
  };
  const Case cases[] = {
      {"IPv4", Ipv4("192.0.2.7"), "192.0.2.7"},
      {"IPv4 loopback", Ipv4("127.0.0.1"), "127.0.0.1"},
      {"IPv6 loopback", Ipv6("::1"), "::1"},
      {"IPv6 written in full", Ipv6("2001:0db8:0000:0000:0000:0000:0000:0007"), "2001:db8::7"},
      {"IPv4-mapped shows as IPv4", Ipv6("::ffff:192.0.2.7"), "192.0.2.7"},
      {"IPv4-mapped loopback", Ipv6("::ffff:127.0.0.1"), "127.0.0.1"},
      {"IPv4-compatible is not mapped", Ipv6("::192.0.2.7"), "::192.0.2.7"},
      {"NAT64 prefix is not mapped", Ipv6("64:ff9b::192.0.2.7"), "64:ff9b::c000:207"},
      {"unspecified", Ipv6("::"), "::"},
  };
  for (const Case& c : cases) EXPECT_EQ(PeerAddressText(c.address), c.text) << c.name;

  sockaddr_storage unix{};
  unix.ss_family = AF_UNIX;
  EXPECT_EQ(PeerAddressText(unix), "");
}

TEST(PeerAddressTest, CountedUnitIsTheIpv4AddressOrTheIpv6Slash64) {
  struct Case {
    const char* name;
    sockaddr_storage address;
    std::string unit;
  };
  // The unit of an IPv6 address is its first 64 bits: 2001:db8:1:2:aaaa:bbbb:cccc:dddd and
  // 2001:db8:1:2::1 both give 2001:db8:1:2::/64. The 1 of ::1 lies in the other half, which leaves
  // ::/64.
  const Case cases[] = {
      {"IPv4", Ipv4("192.0.2.7"), "192.0.2.7"},
      {"IPv4 neighbours differ", Ipv4("192.0.2.8"), "192.0.2.8"},
      {"IPv4-mapped counts as IPv4", Ipv6("::ffff:192.0.2.7"), "192.0.2.7"},
      {"IPv6", Ipv6("2001:db8:1:2:aaaa:bbbb:cccc:dddd"), "2001:db8:1:2::/64"},
      {"same /64, other host part", Ipv6("2001:db8:1:2::1"), "2001:db8:1:2::/64"},
      {"next /64", Ipv6("2001:db8:1:3::1"), "2001:db8:1:3::/64"},
      {"full form", Ipv6("2001:0db8:0001:0002:0000:0000:0000:0001"), "2001:db8:1:2::/64"},
      {"loopback", Ipv6("::1"), "::/64"},
      {"link-local", Ipv6("fe80::1:2:3:4"), "fe80::/64"},
      {"upper-case hex", Ipv6("2001:DB8:A:B::C"), "2001:db8:a:b::/64"},
  };
  for (const Case& c : cases) EXPECT_EQ(PeerAddress::Of(c.address).Text(), c.unit) << c.name;

  // Equality has to follow the unit as the text does: the host part is ignored, the prefix is not.
  EXPECT_EQ(PeerAddress::Of(Ipv6("2001:db8:1:2::1")), PeerAddress::Of(Ipv6("2001:db8:1:2::ffff")));
  EXPECT_NE(PeerAddress::Of(Ipv6("2001:db8:1:2::1")), PeerAddress::Of(Ipv6("2001:db8:1:3::1")));
  EXPECT_EQ(PeerAddress::Of(Ipv6("::ffff:192.0.2.7")), PeerAddress::Of(Ipv4("192.0.2.7")));
  // An IPv6 network whose prefix reads as an IPv4 number stays apart from it.
  EXPECT_NE(PeerAddress::Of(Ipv6("::c000:207:0:0:0:0")), PeerAddress::Of(Ipv4("192.0.2.7")));

  sockaddr_storage unix{};
  unix.ss_family = AF_UNIX;
  EXPECT_EQ(PeerAddress::Of(unix), PeerAddress());
}

// The room knows its own window's guest by the ends of its connection:
// the same address and port, whichever family the listener saw it in.
TEST(PeerAddressTest, ConnectionEndsCompareByAddressAndPort) {
  sockaddr_storage otherPort = Ipv4("127.0.0.1");
  reinterpret_cast<sockaddr_in&>(otherPort).sin_port = htons(4001);
  // All zero, so its family is AF_UNSPEC. Such an end equals nothing, not even itself, which a
  // plain comparison of bytes would get wrong.
  const sockaddr_storage unknown{};
  struct Case {
    const char* name;
    sockaddr_storage one;
    sockaddr_storage other;
    bool same;
  };
  const Case cases[] = {
      {"same IPv4 end", Ipv4("127.0.0.1"), Ipv4("127.0.0.1"), true},
      {"IPv4 as a dual-stack listener sees it", Ipv4("127.0.0.1"), Ipv6("::ffff:127.0.0.1"), true},
      {"same IPv6 end", Ipv6("2001:db8::7"), Ipv6("2001:db8::7"), true},
      {"other port", Ipv4("127.0.0.1"), otherPort, false},
      {"other address", Ipv4("127.0.0.1"), Ipv4("127.0.0.2"), false},
      {"IPv4 is not the IPv6 address of its bytes", Ipv4("127.0.0.1"), Ipv6("::7f00:1"), false},
      {"an end nobody could tell", unknown, unknown, false},
  };
  // Asked both ways round, since the answer must not depend on which end comes first.
  for (const Case& c : cases) {
    EXPECT_EQ(SameEnd(c.one, c.other), c.same) << c.name;
    EXPECT_EQ(SameEnd(c.other, c.one), c.same) << c.name;
  }
  // The two ends keep their roles: mapped forms of both still match, but the same two addresses
  // swapped do not.
  const ConnectionEnds ends{Ipv4("127.0.0.2"), Ipv4("127.0.0.1")};
  EXPECT_TRUE(SameConnection(ends, {Ipv6("::ffff:127.0.0.2"), Ipv6("::ffff:127.0.0.1")}));
  EXPECT_FALSE(SameConnection(ends, {Ipv4("127.0.0.2"), otherPort}));
  EXPECT_FALSE(SameConnection(ends, {Ipv4("127.0.0.1"), Ipv4("127.0.0.2")}));
}

}  // namespace
}  // namespace yoriba
