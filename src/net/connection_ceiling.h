#pragma once

// How many connections the host takes at once. Each costs a descriptor and
// a thread; a newcomer turned away with a line is better served than one
// whose thread the system refuses, and guests already in keep room for
// what the host itself opens (listeners, files, the writers' threads).

#include <cstddef>
#include <optional>

namespace yoriba {

// What the process may still open and start, nothing for no limit.
struct ProcessRoom {
  std::optional<size_t> descriptors;
  std::optional<size_t> threads;
};

// Descriptors and threads kept for the host's own use.
inline constexpr size_t kReservedDescriptors = 64;
inline constexpr size_t kReservedThreads = 32;

// The room less what is reserved; no limit when neither is known.
std::optional<size_t> ConnectionCeiling(const ProcessRoom& room);

// From the open-file limit and the descriptors open now, and from the
// smallest of the task limit of the process's control group (a service's
// TasksMax) and the per-user process limit, less the tasks running now.
ProcessRoom CurrentProcessRoom();

}  // namespace yoriba
