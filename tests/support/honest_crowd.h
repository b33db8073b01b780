#pragma once

// An attack on a running room beside two honest guests of another network,
// who log in, speak a line every 200 ms and read everything, and a newcomer
// from a fresh address, who logs in halfway through. Checks (with gtest)
// that the honest guests are never ended and hear every honest line, that
// the newcomer gets in and that no honest line waits too long; prints the
// longest gap and the newcomer's login time. Every socket is made on the
// calling thread or threads it starts, so all of them stay in its network
// namespace.

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "support/guest_swarm.h"

namespace yoriba {
class RoomHost;
}

namespace yoriba::test {

// Where everyone connects: the host's address and the honest guests' and
// the newcomer's, all of one family.
struct CrowdAddresses {
  const char* host;
  const char* honest[2];
  const char* newcomer;
};

// Sets up its guests on the swarm and runs until the deadline, pumping the
// swarm as it goes.
using CrowdAttack = std::function<void(GuestSwarm&, std::chrono::steady_clock::time_point until)>;

// The started host's roster must be empty before; name titles the printed
// figures.
void HoldAgainst(const char* name, RoomHost& host, const CrowdAddresses& addresses, const CrowdAttack& attack);

// The longest time between from, the times within [from, to] and to.
std::chrono::steady_clock::duration LongestGap(const std::vector<std::chrono::steady_clock::time_point>& times,
                                               std::chrono::steady_clock::time_point from,
                                               std::chrono::steady_clock::time_point to);

// Pumps the swarm until the deadline, if it is still ahead.
void PumpUntil(GuestSwarm& swarm, std::chrono::steady_clock::time_point until);

}  // namespace yoriba::test
