#pragma once

// The ranges a room refuses, consulted at every accept: those banned from
// the window for as long as the room is open, and those of the operator's
// ban file, replaced whole at each reading. Remembers when each address
// (an IPv4 address or an IPv6 /64) was last reported, so that a refused
// address that keeps knocking costs the operator one line a minute. Any
// thread; its lock is taken alone, on the accepting thread or the one that
// changes the bans, and nothing is taken under it.

#include <chrono>
#include <map>
#include <optional>
#include <vector>

#include "host/ban_range.h"
#include "host/ban_range_set.h"
#include "net/peer_address.h"
#include "sync/thread_annotations.h"

namespace yoriba {

class BanList {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::minutes kReportInterval{1};

  struct Refusal {
    BanRange range;  // the widest range that holds the peer, a room ban before a file ban
    bool report;     // the operator has not been told of this address lately
  };

  void AddRoomBan(const BanRange& range) EXCLUDES(lock_);
  void ClearRoomBans() EXCLUDES(lock_);
  void ReplaceFileBans(std::vector<BanRange> ranges) EXCLUDES(lock_);

  // Nothing when the peer is let in.
  std::optional<Refusal> Refuses(const sockaddr_storage& peer, Clock::time_point now) EXCLUDES(lock_);
  bool Holds(const sockaddr_storage& peer) const EXCLUDES(lock_);

 private:
  std::optional<BanRange> RangeHolding(const sockaddr_storage& peer) const REQUIRES(lock_);
  void ForgetReports(Clock::time_point now) REQUIRES(lock_);

  mutable Mutex lock_;  // a leaf: taken alone
  BanRangeSet roomBans_ GUARDED_BY(lock_);
  BanRangeSet fileBans_ GUARDED_BY(lock_);
  std::map<PeerAddress, Clock::time_point> reportedAt_ GUARDED_BY(lock_);
  Clock::time_point lastForget_ GUARDED_BY(lock_){};
};

}  // namespace yoriba
