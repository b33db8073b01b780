/*
 * Checks two independent questions about a text: whether it is a bare IPv6 address, and whether it
 * is one with a zone id behind it. No row answers yes to both.
 */
#include "token/ipv6_address.h"

#include <gtest/gtest.h>

#include <string>

namespace yoriba {
namespace {

TEST(Ipv6AddressTest, WhatIsAnAddressAndWhatHasAZoneId) {
  struct Case {
    const char* name;
    std::string text;
    bool address;
    bool zoneId;
  };
  // Brackets rule out an address but not a zone id. A percent sign counts only behind an IPv6
  // address, even with nothing after it. The zero-byte row has five bytes, and a check that
  // stopped at the zero would wrongly see "::1".
  const Case cases[] = {
      {"compressed", "2001:db8::1", true, false},
      {"full form", "2001:0db8:0000:0000:0000:0000:0000:0001", true, false},
      {"loopback", "::1", true, false},
      {"IPv4-mapped", "::ffff:192.0.2.1", true, false},
      {"in brackets", "[2001:db8::1]", false, false},
      {"IPv4", "192.0.2.1", false, false},
      {"name", "example.com", false, false},
      {"empty", "", false, false},
      {"zone id", "fe80::1%eth0", false, true},
      {"numeric zone id", "fe80::1%2", false, true},
      {"zone id in brackets", "[fe80::1%eth0]", false, true},
      {"empty zone id", "fe80::1%", false, true},
      {"percent after no address", "host%eth0", false, false},
      {"percent in a name", "100%", false, false},
      {"zero byte inside", std::string("::1\0x", 5), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsIpv6Address(c.text), c.address) << c.name;
    EXPECT_EQ(HasZoneId(c.text), c.zoneId) << c.name;
  }
}

}  // namespace
}  // namespace yoriba
