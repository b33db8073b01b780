/*
 * Runs a table of addresses through IsReservedIpv4, which must give true only for IPv4 addresses
 * in reserved ranges; public addresses, IPv6 and text that is no address must give false.
 */
#include "portmap/reserved_address.h"

#include <gtest/gtest.h>

namespace yoriba {
namespace {

struct AddressCase {
  const char* name;
  const char* address;
  bool reserved;
};

TEST(ReservedAddressTest, Ranges) {
  const AddressCase cases[] = {
      {"private 10/8", "10.1.2.3", true},
      {"private 172.16/12 first", "172.16.0.1", true},
      {"private 172.16/12 last", "172.31.255.255", true},
      {"just above 172.16/12", "172.32.0.1", false},
      {"private 192.168/16", "192.168.1.1", true},
      {"carrier-grade NAT first", "100.64.0.1", true},
      {"carrier-grade NAT last", "100.127.255.254", true},
      {"just above carrier-grade NAT", "100.128.0.1", false},
      {"loopback", "127.0.0.1", true},
      {"link-local", "169.254.10.1", true},
      {"documentation", "203.0.113.1", true},
      {"multicast", "239.255.255.250", true},
      {"this network", "0.0.0.0", true},
      {"future use", "250.1.1.1", true},
      {"public", "8.8.8.8", false},
      {"public next to private", "11.0.0.1", false},
      {"not an address", "router", false},
      {"empty", "", false},
      {"IPv6", "2001:db8::1", false},
  };
  for (const AddressCase& c : cases) EXPECT_EQ(IsReservedIpv4(c.address), c.reserved) << c.name;
}

}  // namespace
}  // namespace yoriba
