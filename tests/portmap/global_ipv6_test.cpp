/*
 * Feeds PickGlobalIpv6 hand-written address tables in the line format of Linux's
 * /proc/net/if_inet6 and compares the pick with the expected text, or with nullopt where no
 * address qualifies. Each table is a string, so one loop covers every case.
 */
#include "portmap/global_ipv6.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace yoriba {
namespace {

TEST(GlobalIpv6Test, PicksAStableGlobalUnicastAddress) {
  struct Case {
    const char* name;
    std::string ifInet6;
    std::optional<std::string> picked;
  };
  const std::string loopback = "00000000000000000000000000000001 01 80 10 80       lo\n";
  const std::string linkLocal = "fe8000000000000000fc00fffe000001 04 40 20 80     eth0\n";
  // The fourth column, 00, is the same as on the global lines, so only the fd prefix tells this
  // address apart.
  const std::string uniqueLocal = "fd000000000000000000000000000002 04 40 00 82     eth0\n";
  const std::string stable = "20010db8007700000000000000000002 02 40 00 80     eth0\n";
  const std::string temporary = "20010db80077000011223344556677aa 02 40 00 01     eth0\n";
  // Flag cases vary the fifth column: a0 is 80 plus 20 for deprecated, c0 is 80 plus 40 for
  // tentative, 88 is 80 plus 08 for failed detection. Range cases sit on the edge of 2000::/3,
  // where 3fff is the last leading group inside and 4000 the first outside.
  const Case cases[] = {
      {"only loopback, link-local and unique local", loopback + linkLocal + uniqueLocal, std::nullopt},
      {"stable global", loopback + linkLocal + stable, "2001:db8:77::2"},
      {"stable preferred to a temporary one before it", temporary + stable, "2001:db8:77::2"},
      {"temporary when there is nothing else", linkLocal + temporary, "2001:db8:77:0:1122:3344:5566:77aa"},
      {"deprecated", "20010db8007700000000000000000003 02 40 00 a0     eth0\n", std::nullopt},
      {"tentative", "20010db8007700000000000000000004 02 40 00 c0     eth0\n", std::nullopt},
      {"failed duplicate detection", "20010db8007700000000000000000005 02 40 00 88     eth0\n", std::nullopt},
      {"without duplicate detection", "2a0000000000000000000000000000fe 02 40 00 82     eth0\n", "2a00::fe"},
      {"3fff: still global unicast", "3fff0000000000000000000000000001 02 40 00 80     eth0\n", "3fff::1"},
      {"4000: outside it", "40000000000000000000000000000001 02 40 00 80     eth0\n", std::nullopt},
      {"multicast", "ff020000000000000000000000000001 02 40 00 80     eth0\n", std::nullopt},
      {"short line", "20010db8007700000000000000000002 02 40\n", std::nullopt},
      {"address not hexadecimal", "2001xdb8007700000000000000000002 02 40 00 80     eth0\n", std::nullopt},
      {"address too short", "20010db800770000000000000000002 02 40 00 80     eth0\n", std::nullopt},
      {"nothing", "", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PickGlobalIpv6(c.ifInet6), c.picked) << c.name;
}

}  // namespace
}  // namespace yoriba
