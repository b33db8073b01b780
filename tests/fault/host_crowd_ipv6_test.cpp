// The burst from many addresses, from IPv6: 120 /64s of one /56, one guest
// each, all sending their allowed burst at once, in a network namespace of
// the test's own. The room counts each /64 as an address, so the /56 speaks
// as 120 addresses; the honest guests (two /64s of another /48) are never
// ended and lose nothing, and a newcomer from a fresh /48 logs in
// meanwhile.

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/room_host.h"
#include "support/bounded_wait.h"
#include "support/chat_lines.h"
#include "support/guest_swarm.h"
#include "support/honest_crowd.h"
#include "support/ipv6_namespace.h"
#include "support/process_figures.h"
#include "token/token_key.h"

namespace yoriba {
namespace {

using namespace test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr size_t kAttackers = 120;

// Attacker number's address: the first of its own /64 of 2001:db8:1:100::/56.
std::string AttackerAddress(size_t number) {
  char address[40];
  std::snprintf(address, sizeof address, "2001:db8:1:1%02zx::1", number);
  return address;
}

constexpr CrowdAddresses kAddresses{"2001:db8:ff::1", {"2001:db8:2:1::1", "2001:db8:2:2::1"}, "2001:db8:3::1"};

std::vector<std::string> NamespaceAddresses() {
  std::vector<std::string> addresses{kAddresses.host, kAddresses.honest[0], kAddresses.honest[1],
                                     kAddresses.newcomer};
  for (size_t a = 0; a < kAttackers; ++a) addresses.push_back(AttackerAddress(a));
  return addresses;
}

TEST(HostCrowdIpv6Test, HonestGuestsAndANewcomerHoldAgainstABurstFromEverySlash64OfASlash56) {
  RaiseDescriptorLimit();
  const Ipv6Namespace network(NamespaceAddresses());
  ASSERT_EQ(network.Failure(), "") << "the namespace could not be set up";

  // The room, its guests and the attackers all start on a thread inside
  // the namespace; the test's own thread stays where it was.
  std::thread inside([&network] {
    ASSERT_TRUE(network.Enter());
    RoomHost host({[](std::string_view) { return true; }, [](std::string) {}, [] { return kNow; }}, RoomLimits());
    host.Start(0, "", kDefaultTokenKey);
    HoldAgainst("120 /64s of one /56 each bursting 16 lines of 16 KB at once", host, kAddresses,
                [&host](GuestSwarm& swarm, Clock::time_point until) {
                  for (size_t a = 0; a < kAttackers; ++a) {
                    swarm.ConnectFrom(AttackerAddress(a).c_str());
                    swarm.SendLine(swarm.Connect(), "b" + std::to_string(a));
                    swarm.PumpFor(1ms);
                  }
                  // Every /64 is in the room before the burst: it is the
                  // room's whole input, not one address's.
                  EXPECT_TRUE(swarm.PumpUntil([&] { return host.RosterNames().size() == kAttackers + 2; }, kWait));
                  swarm.PumpFor(500ms);
                  const std::string text(12200, 'b');
                  for (size_t guest = 0; guest < swarm.Count(); ++guest) {
                    for (int line = 0; line < 16; ++line) swarm.SendLine(guest, text);
                  }
                  PumpUntil(swarm, until);
                  size_t relayed = 0;
                  for (const LineId line : swarm.Lines(0)) relayed += swarm.Text(line).size() > 12000;
                  EXPECT_GT(relayed, 0u) << "the burst was not relayed";
                  std::printf("[ figures  ] %zu of %zu burst lines reached the first attacker within the attack\n",
                              relayed, kAttackers * 16);
                });
  });
  inside.join();
}

}  // namespace
}  // namespace yoriba
