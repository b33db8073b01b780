#include "host/ban_range_set.h"

#include <algorithm>
#include <utility>

namespace yoriba {

BanRangeSet::BanRangeSet(std::vector<BanRange> ranges) {
  // Of two ranges starting together the wider comes first.
  std::sort(ranges.begin(), ranges.end(), [](const BanRange& a, const BanRange& b) {
    if (a.First() != b.First()) return a.First() < b.First();
    return a.PrefixLength() < b.PrefixLength();
  });
  for (const BanRange& range : ranges) {
    // Sorted so, a range inside any kept one is inside the last kept one.
    if (ranges_.empty() || !ranges_.back().Contains(range.First())) ranges_.push_back(range);
  }
}

void BanRangeSet::Add(const BanRange& range) {
  std::vector<BanRange> ranges = std::move(ranges_);
  ranges.push_back(range);
  *this = BanRangeSet(std::move(ranges));
}

std::optional<BanRange> BanRangeSet::RangeHolding(const BanRange::Address& address) const {
  auto after = std::upper_bound(ranges_.begin(), ranges_.end(), address,
                                [](const BanRange::Address& a, const BanRange& range) { return a < range.First(); });
  if (after == ranges_.begin()) return std::nullopt;
  const BanRange& candidate = *std::prev(after);
  if (!candidate.Contains(address)) return std::nullopt;
  return candidate;
}

}  // namespace yoriba
