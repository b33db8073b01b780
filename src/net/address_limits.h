#pragma once

// What the host allows one address, whatever number of connections it
// opens: connections at once, new connections per minute (after a burst),
// and the pace at which lines and bytes are taken from all its connections
// together. An address is remembered while it has connections and
// afterwards until every allowance it used has grown back, so closing and
// reconnecting never refills one; an address forgotten then is no
// different from one never seen. Pure bookkeeping on the times it is given;
// not locked (the listener keeps it under a lock of its own), apart from
// the shared input pace, which its connections' threads use directly.

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>

#include "net/line_pacer.h"
#include "net/peer_address.h"
#include "net/room_input.h"
#include "sync/thread_annotations.h"

namespace yoriba {

// The input allowance that all connections of one address share: lines and
// bytes, each a token bucket; and, for an address that is paced, its part
// of the room's budget (RoomInput). Any thread.
class InputPace {
 public:
  using Clock = LinePacer::Clock;

  // room: nothing, or the room whose budget an address with a pace shares.
  InputPace(int linesPerSecond, int lineBurst, int bytesPerSecond, int byteBurst,
            std::shared_ptr<RoomInput> room = nullptr);

  // Zero when lines of size bytes in all may be taken at now (and counts
  // them against every allowance); otherwise how long to wait before asking
  // again. Bytes that are no line (a transport's overhead) take no lines.
  // Asks the room's locks first, never under the pace's own.
  Clock::duration Take(Clock::time_point now, size_t bytes, size_t lines = 1) EXCLUDES(lock_);
  bool Full(Clock::time_point now) const EXCLUDES(lock_);

 private:
  // Guards both pacers. A leaf: taken by its connections' threads alone and
  // under the listener's address lock; nothing is taken under it.
  mutable Mutex lock_;
  LinePacer lines_ GUARDED_BY(lock_);
  LinePacer bytes_ GUARDED_BY(lock_);
  // The room's budget as one speaker's: each unit taken is charged once
  // for every address speaking, so that the address gets its equal part of
  // the room's rate and burst.
  const std::shared_ptr<RoomInput> room_;
  const uint64_t speaker_ = 0;  // 0: unpaced, it shares no budget and is not counted
  LinePacer roomLines_ GUARDED_BY(lock_);
  LinePacer roomBytes_ GUARDED_BY(lock_);
};

class AddressLimits {
 public:
  using Clock = LinePacer::Clock;

  // 0 turns a limit off.
  struct Settings {
    int maxConnections = 0;     // at once
    int connectsPerMinute = 0;  // after a burst of kConnectBurst
    int linesPerSecond = 0;
    int lineBurst = 1;
    int bytesPerSecond = 0;
    int byteBurst = 1;
  };
  static constexpr int kConnectBurst = 10;
  // Refusals of one address are reported at most once in this time.
  static constexpr std::chrono::minutes kReportInterval{1};

  enum class Admission { kAdmitted, kTooManyConnections, kConnectingTooFast };
  struct Decision {
    Admission admission = Admission::kAdmitted;
    std::shared_ptr<InputPace> pace;  // admitted: the address's shared input pace
    bool report = false;              // refused, and the operator has not been told lately
  };

  // Applies to addresses first seen (or seen again after being forgotten)
  // from now on.
  void SetSettings(const Settings& settings) { settings_ = settings; }
  // The room whose input budget paced addresses share; set before any is
  // admitted.
  void SetRoom(std::shared_ptr<RoomInput> room) { room_ = std::move(room); }

  // A new connection from address at now: admitted (and counted), or why not.
  Decision Admit(const PeerAddress& address, Clock::time_point now);
  // An admitted connection from address has closed.
  void Leave(const PeerAddress& address, Clock::time_point now);

  // Addresses remembered at this moment.
  size_t Remembered() const { return addresses_.size(); }

 private:
  struct Entry {
    Entry(const Settings& settings, const std::shared_ptr<RoomInput>& room);
    bool Forgettable(Clock::time_point now) const;

    int connections = 0;
    LinePacer connects;
    std::shared_ptr<InputPace> pace;
    Clock::time_point reportedAt{};
    bool reported = false;
  };

  // Lets go of the addresses that nothing distinguishes from new ones any
  // more; at most once a second, so that accepting stays cheap.
  void Forget(Clock::time_point now);

  Settings settings_;
  std::shared_ptr<RoomInput> room_;
  std::map<PeerAddress, Entry> addresses_;
  Clock::time_point lastForget_{};
};

}  // namespace yoriba
