#include "net/address_limits.h"

#include <algorithm>

namespace yoriba {

InputPace::InputPace(int linesPerSecond, int lineBurst, int bytesPerSecond, int byteBurst)
    : lines_(linesPerSecond, lineBurst), bytes_(bytesPerSecond, byteBurst) {}

InputPace::Clock::duration InputPace::Take(Clock::time_point now, size_t bytes) {
  MutexLock lock(lock_);
  // Neither allowance is charged unless both let the line through.
  const Clock::duration wait = std::max(lines_.Wait(now), bytes_.Wait(now));
  if (wait != Clock::duration::zero()) return wait;
  lines_.Count(now, 1);
  bytes_.Count(now, bytes);
  return wait;
}

bool InputPace::Full(Clock::time_point now) const {
  MutexLock lock(lock_);
  return lines_.Full(now) && bytes_.Full(now);
}

AddressLimits::Entry::Entry(const Settings& settings)
    : connects(settings.connectsPerMinute <= 0
                   ? Clock::duration::zero()
                   : std::chrono::duration_cast<Clock::duration>(std::chrono::minutes(1)) /
                         settings.connectsPerMinute,
               kConnectBurst),
      pace(std::make_shared<InputPace>(settings.linesPerSecond, settings.lineBurst, settings.bytesPerSecond,
                                       settings.byteBurst)) {}

bool AddressLimits::Entry::Forgettable(Clock::time_point now) const {
  return connections == 0 && connects.Full(now) && pace->Full(now) &&
         (!reported || now - reportedAt >= kReportInterval);
}

AddressLimits::Decision AddressLimits::Admit(const PeerAddress& address, Clock::time_point now) {
  Forget(now);
  Entry& entry = addresses_.try_emplace(address, settings_).first->second;
  Decision decision;
  if (settings_.maxConnections > 0 && entry.connections >= settings_.maxConnections) {
    decision.admission = Admission::kTooManyConnections;
  } else if (entry.connects.Take(now) != Clock::duration::zero()) {
    decision.admission = Admission::kConnectingTooFast;
  }
  if (decision.admission != Admission::kAdmitted) {
    if (!entry.reported || now - entry.reportedAt >= kReportInterval) {
      entry.reported = true;
      entry.reportedAt = now;
      decision.report = true;
    }
    return decision;
  }
  ++entry.connections;
  decision.pace = entry.pace;
  return decision;
}

void AddressLimits::Leave(const PeerAddress& address, Clock::time_point now) {
  const auto found = addresses_.find(address);
  if (found != addresses_.end() && found->second.connections > 0) --found->second.connections;
  Forget(now);
}

void AddressLimits::Forget(Clock::time_point now) {
  if (now - lastForget_ < std::chrono::seconds(1)) return;
  lastForget_ = now;
  std::erase_if(addresses_, [now](const auto& item) { return item.second.Forgettable(now); });
}

}  // namespace yoriba
