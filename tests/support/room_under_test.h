#pragma once

// A room host for tests that crowd it with guests: quiet callbacks, the
// fixed date-time text of support/chat_lines.h, and what the tests read of
// it.

#include <chrono>
#include <cstddef>
#include <memory>

#include "host/room_host.h"
#include "support/bounded_wait.h"

namespace yoriba::test {

// The stall limit of the hosts under test: shorter than the program's 5 s
// so that a stuck guest departs soon, long enough that a healthy guest read
// by a busy test never stalls. Under a sanitizer, with the host relaying
// megabytes on the same two cores, the one-thread swarm can go without the
// processor for seconds: the program's own limit then.
inline constexpr std::chrono::milliseconds kStallLimit{kSanitized ? 5000 : 2000};

// The limits of these hosts: the given stall limit and input rate per
// address (0: none, since most of these guests send faster than anyone
// types), and no other limit per address (these guests all come from one).
RoomLimits CrowdLimits(std::chrono::milliseconds stallLimit, int inputRate = 0);
// A host on 127.0.0.1 at a port the system picks, with those limits; it
// answers OK to its stop question and drops its debug lines.
std::unique_ptr<RoomHost> StartHost(const RoomLimits& limits);
// Listed guests whose nickname line has arrived.
size_t LoggedIn(const RoomHost& host);

}  // namespace yoriba::test
