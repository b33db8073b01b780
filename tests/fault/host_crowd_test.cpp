// Many hostile addresses against a room with the program's own limits, each
// address within its own: bursts, connections that never log in,
// connecting and resetting, long names. Meanwhile two honest guests of
// another /24 speak a line every 200 ms and read everything, and a
// newcomer from a fresh address logs in. The honest guests are never ended
// and lose nothing. Bounds hold on a loaded machine and under sanitizers;
// the longest gap and the newcomer's login time are printed.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "host/room_host.h"
#include "support/chat_lines.h"
#include "support/guest_swarm.h"
#include "support/honest_crowd.h"
#include "support/process_figures.h"
#include "token/token_key.h"

namespace yoriba {
namespace {

using namespace test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The loopback address of attacker number, from 127.1.0.1 on: a /24 and
// more of their own.
std::string AttackerAddress(size_t number) {
  return "127.1." + std::to_string(number / 250) + "." + std::to_string(1 + number % 250);
}

// An attack: set up on the swarm, then run until the deadline, pumping the
// swarm as it goes.
struct Attack {
  const char* name;
  std::function<void(RoomLimits&)> limits;
  CrowdAttack run;
};

// Attackers connect (and with a first line, log in) one address after
// another.
void Arrive(GuestSwarm& swarm, size_t addresses, size_t perAddress, const std::function<std::string(size_t)>& line) {
  for (size_t a = 0; a < addresses; ++a) {
    swarm.ConnectFrom(AttackerAddress(a).c_str());
    for (size_t c = 0; c < perAddress; ++c) {
      const size_t guest = swarm.Connect();
      const std::string first = line(guest);
      if (!first.empty()) swarm.SendLine(guest, first);
    }
    swarm.PumpFor(1ms);
  }
}

const Attack kAttacks[] = {
    {"60 addresses each bursting 16 lines of 16 KB at once", [](RoomLimits&) {},
     [](GuestSwarm& swarm, Clock::time_point until) {
       Arrive(swarm, 60, 1, [](size_t guest) { return "burster" + std::to_string(guest); });
       swarm.PumpFor(500ms);
       const std::string text(12200, 'b');
       for (size_t guest = 0; guest < swarm.Count(); ++guest) {
         for (int line = 0; line < 16; ++line) swarm.SendLine(guest, text);
       }
       PumpUntil(swarm, until);
     }},
    {"150 addresses with 8 connections each that never log in", [](RoomLimits& limits) { limits.loginTimeout = 3s; },
     [](GuestSwarm& swarm, Clock::time_point until) {
       Arrive(swarm, 150, 8, [](size_t) { return std::string(); });
       PumpUntil(swarm, until);
     }},
    {"100 addresses connecting and resetting", [](RoomLimits&) {},
     [](GuestSwarm& swarm, Clock::time_point until) {
       for (size_t round = 0; Clock::now() < until; ++round) {
         for (size_t a = 0; a < 100; ++a) {
           swarm.ConnectFrom(AttackerAddress(a).c_str());
           const size_t guest = swarm.Connect();
           swarm.PumpFor(1ms);
           swarm.Reset(guest);
         }
       }
     }},
    {"30 addresses with 8 guests each of 64-byte names", [](RoomLimits&) {},
     [](GuestSwarm& swarm, Clock::time_point until) {
       Arrive(swarm, 30, 8, [](size_t guest) {
         std::string name = "n" + std::to_string(guest);
         name.resize(64, 'x');
         return name;
       });
       PumpUntil(swarm, until);
     }},
};

TEST(HostCrowdTest, HonestGuestsAndANewcomerHoldAgainstManyAddresses) {
  RaiseDescriptorLimit();
  for (const Attack& attack : kAttacks) {
    SCOPED_TRACE(attack.name);
    RoomLimits limits;
    attack.limits(limits);
    auto host = std::make_unique<RoomHost>(
        RoomHost::Callbacks{[](std::string_view) { return true; }, [](std::string) {}, [] { return std::string(kNow); }},
        limits);
    host->Start(0, "127.0.0.1", kDefaultTokenKey);
    HoldAgainst(attack.name, *host, {"127.0.0.1", {"127.0.2.1", "127.0.2.2"}, "127.0.3.1"}, attack.run);
  }
}

}  // namespace
}  // namespace yoriba
