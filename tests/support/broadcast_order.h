#pragma once

// What a swarm of guests received from one room host, checked against one
// order: the host sends every broadcast line to every connection in the
// same order, so each guest's broadcasts are the tail of the longest
// sequence (a guest sees every broadcast from its accept on).

#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

#include "support/guest_swarm.h"

namespace yoriba::test {

// The lines guest received but its greeting: the only line not sent to
// every connection, which may come just after a broadcast made at the
// moment of its accept.
std::vector<LineId> Broadcasts(const GuestSwarm& swarm, size_t guest);

// Success when the broadcasts of each of guests are the tail of the longest
// of them, which longest receives; the failure names every guest whose
// broadcasts are not.
testing::AssertionResult TailsOfOneOrder(const GuestSwarm& swarm, const std::vector<size_t>& guests,
                                         std::vector<LineId>& longest);

}  // namespace yoriba::test
