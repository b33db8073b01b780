/*
 * Decides whether a peer is refused through one lookup that Refuses and Holds share, both taking
 * the lock before it. Refuses also records when an address was reported; Holds leaves those times
 * alone, so asking it never uses up a report.
 */
#include "host/ban_list.h"

namespace yoriba {

void BanList::AddRoomBan(const BanRange& range) {
  MutexLock lock(lock_);
  roomBans_.Add(range);
}

void BanList::ClearRoomBans() {
  MutexLock lock(lock_);
  roomBans_ = BanRangeSet();
}

void BanList::ReplaceFileBans(std::vector<BanRange> ranges) {
  BanRangeSet sorted(std::move(ranges));  // sorted before the lock is taken: accepts wait for nothing
  MutexLock lock(lock_);
  fileBans_ = std::move(sorted);
}

std::optional<BanList::Refusal> BanList::Refuses(const sockaddr_storage& peer, Clock::time_point now) {
  MutexLock lock(lock_);
  std::optional<BanRange> range = RangeHolding(peer);
  if (!range) return std::nullopt;
  ForgetReports(now);
  auto [reported, first] = reportedAt_.try_emplace(PeerAddress::Of(peer), now);
  // ForgetReports skips calls within a second of its last sweep, so an entry past the interval may
  // still be here; its age is tested too.
  const bool report = first || now - reported->second >= kReportInterval;
  // Moves only on a report: knocks at 0, 30 and 60 seconds are reported at 0 and 60.
  if (report) reported->second = now;
  return Refusal{*range, report};
}

bool BanList::Holds(const sockaddr_storage& peer) const {
  MutexLock lock(lock_);
  return RangeHolding(peer).has_value();
}

std::optional<BanRange> BanList::RangeHolding(const sockaddr_storage& peer) const {
  const std::optional<BanRange::Address> address = BanRange::AddressOf(peer);
  if (!address) return std::nullopt;
  if (std::optional<BanRange> range = roomBans_.RangeHolding(*address)) return range;
  return fileBans_.RangeHolding(*address);
}

// At most once a second, so that a flood of refusals stays cheap.
void BanList::ForgetReports(Clock::time_point now) {
  if (now - lastForget_ < std::chrono::seconds(1)) return;
  lastForget_ = now;
  std::erase_if(reportedAt_, [now](const auto& entry) { return now - entry.second >= kReportInterval; });
}

}  // namespace yoriba
