/*
 * Raises this process's own descriptor limit and reads another process's memory and CPU figures
 * from Linux's /proc. Failures come back as zeros, and CPU times are running totals, so an
 * interval is the difference of two readings.
 */
#include "process_status.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace yoriba::load {

uint64_t RaiseOpenFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    // The result is not checked, because the second getrlimit reports whatever limit then holds.
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
  }
  return limit.rlim_cur;
}

uint64_t PeakResidentKib(int pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/status";
  std::FILE* status = std::fopen(path.c_str(), "r");
  if (status == nullptr) return 0;
  char line[256];
  unsigned long long kib = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmHWM: %llu kB", &kib) == 1) break;
  }
  std::fclose(status);
  return kib;
}

CpuTime CpuTimeOf(int pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  std::FILE* stat = std::fopen(path.c_str(), "r");
  if (stat == nullptr) return {};
  char text[1024];
  const size_t size = std::fread(text, 1, sizeof text - 1, stat);
  std::fclose(stat);
  text[size] = '\0';
  // The command name may hold blanks and parentheses: fields are counted
  // from the last ')'; utime and stime are fields 14 and 15.
  const char* rest = std::strrchr(text, ')');
  unsigned long long user = 0;
  unsigned long long system = 0;
  // The starred conversions skip fields 3 to 13 and are not counted, so 2 means both times were
  // read.
  if (rest == nullptr ||
      std::sscanf(rest + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) != 2) {
    return {};
  }
  // At 100 ticks a second one tick is 10,000,000 ns, so 250 ticks become 2.5 s.
  const uint64_t nsPerTick = 1'000'000'000ULL / static_cast<uint64_t>(sysconf(_SC_CLK_TCK));
  return {user * nsPerTick, system * nsPerTick};
}

}  // namespace yoriba::load
