#pragma once

// What this process holds, from /proc: for tests that check a host gives
// back its memory and descriptors.

#include <cstddef>

namespace yoriba::test {

// Resident memory of this process in KiB, after handing freed heap pages back
// to the system (so that what the allocator merely caches does not count).
size_t ResidentKiB();
size_t OpenDescriptors();
// Raises the soft limit of open descriptors to the hard limit.
void RaiseDescriptorLimit();

}  // namespace yoriba::test
