/*
 * Reads this process's own figures afresh on each call: the heap from mallinfo2, descriptors and
 * threads by counting the entries of their directories under /proc/self.
 */
#include "support/process_figures.h"

#include <malloc.h>
#include <sys/resource.h>

#include <filesystem>

namespace yoriba::test {

size_t HeapInUseKiB() {
  const struct mallinfo2 heap = mallinfo2();
  // hblkhd adds the blocks malloc got by mmap, which uordblks leaves out. The division rounds
  // down: 2047 bytes read as 1.
  return (heap.uordblks + heap.hblkhd) / 1024;
}

size_t OpenDescriptors() {
  size_t count = 0;
  // Listing the directory opens a descriptor too, so the count includes the iterator's own;
  // compare two counts rather than reading one as exact.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

size_t RunningThreads() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

void RaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

}  // namespace yoriba::test
