#pragma once

// What this process holds: for tests that check a host gives back its
// memory, descriptors and threads.

#include <cstddef>

namespace yoriba::test {

// Heap memory this process has allocated and not freed, in KiB, over every
// malloc arena. Unlike the resident size it does not depend on whether the
// allocator hands freed pages back to the system, which it may not do for
// a fragmented arena. Counts nothing under a sanitizer, whose allocator
// replaces malloc.
size_t HeapInUseKiB();
size_t OpenDescriptors();
size_t RunningThreads();
// Raises the soft limit of open descriptors to the hard limit.
void RaiseDescriptorLimit();

}  // namespace yoriba::test
