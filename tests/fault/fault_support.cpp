/*
 * Gives the fault tests their process figures, a running host and the exact bytes they expect from
 * it. StartHost gives the host a clock that always returns kNow, and Entry writes the same text,
 * so expected entries match byte for byte. Greeting, Arrival and Departure are all built through
 * Entry.
 */
#include "fault_support.h"

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "protocol/fixed_texts.h"
#include "token/token_key.h"

namespace yoriba::fault {

size_t ResidentKiB() {
  malloc_trim(0);
  std::ifstream status("/proc/self/status");
  std::string field;
  while (status >> field) {
    if (field == "VmRSS:") {
      size_t kib = 0;
      status >> kib;
      return kib;
    }
  }
  // Reached only when no VmRSS field was found, so 0 means unknown.
  return 0;
}

size_t OpenDescriptors() {
  size_t count = 0;
  // The iterator holds a descriptor of its own while it counts, so compare two counts rather than
  // rely on one.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

void RaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

std::unique_ptr<RoomHost> StartHost(std::chrono::milliseconds stallLimit, int inputRate) {
  auto host = std::make_unique<RoomHost>(RoomHost::Callbacks{
      [](std::string_view) { return true; }, [](std::string) {}, [] { return std::string(kNow); }});
  host->SetStallLimit(stallLimit);
  host->SetInputRate(inputRate);
  // Port 0 lets the system pick a free port, so hosts of different tests do not collide.
  host->Start(0, "127.0.0.1", kDefaultTokenKey);
  return host;
}

size_t LoggedIn(const RoomHost& host) {
  const std::vector<std::string> names = host.RosterNames();
  return static_cast<size_t>(std::count_if(names.begin(), names.end(),
                                            [](const std::string& name) { return name != kLoggingIn; }));
}

std::string Entry(std::string_view sender, std::string_view text) {
  std::string entry = "\x81\x46";  // ：
  entry.append(sender).append("\x81\x46").append(kNow).append("\r\n").append(text).append("\r\n");
  return entry;
}

std::string Greeting() { return Entry(kHostVoice, kGreeting); }

std::string Arrival(std::string_view name) { return Entry(kHostVoice, std::string(name).append(kArrivalSuffix)); }

std::string Departure(std::string_view name) {
  return Entry(kHostVoice, std::string(name).append(kDepartureSuffix));
}

std::string Roster(const std::vector<std::string>& names) {
  std::string message(kRosterPrefix);
  // The line feed goes between names only; an empty list gives the bare prefix.
  for (size_t i = 0; i < names.size(); ++i) message.append(i == 0 ? "" : "\n").append(names[i]);
  return message;
}

}  // namespace yoriba::fault
