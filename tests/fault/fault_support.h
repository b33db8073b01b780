#pragma once

// Helpers of the fault tests: process figures from /proc, the descriptor
// limit, a room host with quiet callbacks, and the lines a host sends, built
// byte by byte with a fixed date-time text.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/room_host.h"

namespace yoriba::fault {

// Under a sanitizer the process keeps freed memory (quarantine, shadow), so
// memory figures are reported but not judged.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

// Resident memory of this process in KiB, after handing freed heap pages back
// to the system (so that what the allocator merely caches does not count).
size_t ResidentKiB();
size_t OpenDescriptors();
// Raises the soft limit of open descriptors to the hard limit.
void RaiseDescriptorLimit();

inline constexpr std::string_view kNow = "2024/01/02 3:04:05";

// The stall limit of the hosts under test: shorter than the program's 5 s
// so that a stuck guest departs soon, long enough that a healthy guest read
// by a busy test never stalls. Under a sanitizer, with the host relaying
// megabytes on the same two cores, the one-thread swarm can go without the
// processor for seconds: the program's own limit then.
inline constexpr std::chrono::milliseconds kStallLimit{kSanitized ? 5000 : 2000};

// A host on a port the system picks, with the given stall limit and input
// rate (0: none, since most of these guests send faster than anyone types);
// it answers OK to its stop question and drops its debug lines.
std::unique_ptr<RoomHost> StartHost(std::chrono::milliseconds stallLimit, int inputRate = 0);
// Listed guests whose nickname line has arrived.
size_t LoggedIn(const RoomHost& host);

std::string Entry(std::string_view sender, std::string_view text);
std::string Greeting();
std::string Arrival(std::string_view name);
std::string Departure(std::string_view name);
std::string Roster(const std::vector<std::string>& names);

}  // namespace yoriba::fault
