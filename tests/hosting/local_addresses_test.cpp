/*
 * Checks the order in which addresses are offered and which are left out, first on fixed lists,
 * then on the addresses of the machine that runs the test.
 */
#include "hosting/local_addresses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace yoriba {
namespace {

struct Case {
  const char* name;
  std::vector<std::string> given;
  std::vector<std::string> offered;
};

TEST(OfferedAddresses, NetworkFirstLoopbackLastNoLinkLocalIpv6) {
  const Case cases[] = {
      {"LoopbackAfterTheLan", {"127.0.0.1", "192.168.1.20"}, {"192.168.1.20", "127.0.0.1"}},
      {"Ipv6AfterIpv4GlobalBeforeUniqueLocal",
       {"fd00::5", "2001:db8::7", "10.0.0.3"},
       {"10.0.0.3", "2001:db8::7", "fd00::5"}},
      {"LinkLocalIpv6CannotGoIntoAToken", {"fe80::1", "192.168.1.20"}, {"192.168.1.20"}},
      {"LinkLocalIpv4BeforeLoopback", {"::1", "169.254.3.4", "172.16.0.9"}, {"172.16.0.9", "169.254.3.4", "::1"}},
      {"EachOnceInTheGivenOrder",
       {"192.168.1.20", "10.0.0.3", "192.168.1.20"},
       {"192.168.1.20", "10.0.0.3"}},
      {"NoAddressesDropped", {"", "eth0", "0.0.0.0", "::", "ff02::1"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OfferedAddresses(c.given), c.offered);
  }
}

// Every machine has the loopback, and it is offered last.
TEST(OfferedLocalAddresses, EndsWithTheLoopback) {
  const std::vector<std::string> offered = OfferedLocalAddresses();
  // Ends the test here on an empty list, since back() below needs an element.
  ASSERT_FALSE(offered.empty());
  EXPECT_TRUE(offered.back() == "127.0.0.1" || offered.back() == "::1") << offered.back();
}

}  // namespace
}  // namespace yoriba
