#include "net/connection_ceiling.h"

#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string>

namespace yoriba {
namespace {

std::optional<size_t> Less(std::optional<size_t> room, size_t reserved) {
  if (!room) return std::nullopt;
  return *room > reserved ? *room - reserved : 0;
}

std::optional<size_t> Smaller(std::optional<size_t> a, std::optional<size_t> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// The first line of a file as a number; nothing for "max", a missing file
// or anything else.
std::optional<size_t> NumberIn(const std::string& path) {
  std::ifstream file(path);
  std::string text;
  if (!std::getline(file, text)) return std::nullopt;
  size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

size_t EntriesIn(const char* directory) {
  DIR* listing = opendir(directory);
  if (listing == nullptr) return 0;
  size_t count = 0;
  while (const dirent* entry = readdir(listing)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(listing);
  return count;
}

// The tasks the process's control group may still start: its own group's
// limit (cgroup v2, or the v1 pids controller), nothing when unlimited.
std::optional<size_t> ControlGroupTaskRoom() {
  std::ifstream groups("/proc/self/cgroup");
  std::string line;
  while (std::getline(groups, line)) {
    std::string directory;
    if (line.starts_with("0::")) {
      directory = "/sys/fs/cgroup" + line.substr(3);
    } else if (const size_t at = line.find(":pids:"); at != std::string::npos) {
      directory = "/sys/fs/cgroup/pids" + line.substr(at + 6);
    } else {
      continue;
    }
    const std::optional<size_t> most = NumberIn(directory + "/pids.max");
    const std::optional<size_t> now = NumberIn(directory + "/pids.current");
    if (most && now) return *most > *now ? *most - *now : 0;
  }
  return std::nullopt;
}

}  // namespace

std::optional<size_t> ConnectionCeiling(const ProcessRoom& room) {
  return Smaller(Less(room.descriptors, kReservedDescriptors), Less(room.threads, kReservedThreads));
}

ProcessRoom CurrentProcessRoom() {
  ProcessRoom room;
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    const size_t open = EntriesIn("/proc/self/fd");
    room.descriptors = limit.rlim_cur > open ? limit.rlim_cur - open : 0;
  }
  // The process limit counts every task of the user; this process's own
  // are what can be known cheaply.
  if (getrlimit(RLIMIT_NPROC, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    const size_t running = EntriesIn("/proc/self/task");
    room.threads = limit.rlim_cur > running ? limit.rlim_cur - running : 0;
  }
  room.threads = Smaller(room.threads, ControlGroupTaskRoom());
  return room;
}

}  // namespace yoriba
