#pragma once

// Many ban ranges, looked up in logarithmic time: a ban file may hold
// hundreds of thousands of ranges and is consulted at every accept. Ranges
// of addresses given by leading bits either nest or do not meet, so once
// the ranges inside others are dropped, at most one range can hold an
// address: the last that starts at or before it.

#include <optional>
#include <vector>

#include "host/ban_range.h"

namespace yoriba {

class BanRangeSet {
 public:
  BanRangeSet() = default;
  explicit BanRangeSet(std::vector<BanRange> ranges);

  // One more range; those it holds are dropped, and it is dropped itself
  // when a range held already holds it.
  void Add(const BanRange& range);

  // The widest range holding the address.
  std::optional<BanRange> RangeHolding(const BanRange::Address& address) const;

 private:
  std::vector<BanRange> ranges_;  // by first address, none inside another
};

}  // namespace yoriba
