#include "host/ban_list.h"

#include <algorithm>

namespace yoriba {

void BanList::AddRoomBan(const BanRange& range) {
  std::lock_guard lock(lock_);
  if (std::find(roomBans_.begin(), roomBans_.end(), range) == roomBans_.end()) roomBans_.push_back(range);
}

void BanList::ClearRoomBans() {
  std::lock_guard lock(lock_);
  roomBans_.clear();
}

void BanList::ReplaceFileBans(std::vector<BanRange> ranges) {
  std::lock_guard lock(lock_);
  fileBans_ = std::move(ranges);
}

std::optional<BanList::Refusal> BanList::Refuses(const sockaddr_storage& peer, Clock::time_point now) {
  std::lock_guard lock(lock_);
  std::optional<BanRange> range = RangeHolding(peer);
  if (!range) return std::nullopt;
  ForgetReports(now);
  auto [reported, first] = reportedAt_.try_emplace(PeerAddress::Of(peer), now);
  const bool report = first || now - reported->second >= kReportInterval;
  if (report) reported->second = now;
  return Refusal{*range, report};
}

bool BanList::Holds(const sockaddr_storage& peer) const {
  std::lock_guard lock(lock_);
  return RangeHolding(peer).has_value();
}

std::optional<BanRange> BanList::RangeHolding(const sockaddr_storage& peer) const {
  for (const std::vector<BanRange>* ranges : {&roomBans_, &fileBans_}) {
    for (const BanRange& range : *ranges) {
      if (range.Contains(peer)) return range;
    }
  }
  return std::nullopt;
}

// At most once a second, so that a flood of refusals stays cheap.
void BanList::ForgetReports(Clock::time_point now) {
  if (now - lastForget_ < std::chrono::seconds(1)) return;
  lastForget_ = now;
  std::erase_if(reportedAt_, [now](const auto& entry) { return now - entry.second >= kReportInterval; });
}

}  // namespace yoriba
