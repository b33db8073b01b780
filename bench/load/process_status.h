#pragma once

#include <cstdint>

namespace yoriba::load {

// Raises this process's soft limit on open files to its hard limit, so that
// a thousand sockets fit without anyone setting ulimit by hand. Returns the
// limit in force afterwards.
uint64_t RaiseOpenFileLimit();

// The peak resident set (VmHWM) of a process in KiB, from /proc; 0 when it
// cannot be read.
uint64_t PeakResidentKib(int pid);

// The CPU time a process has used so far, in user space and in the kernel,
// in nanoseconds, from /proc; zeros when it cannot be read.
struct CpuTime {
  uint64_t userNs = 0;
  uint64_t systemNs = 0;
};
CpuTime CpuTimeOf(int pid);

}  // namespace yoriba::load
