#pragma once

// What one connection is still owed beyond the lines written to everybody:
// the lines written to it alone (a greeting, a refusal, the board's past),
// each with the place in the broadcast log after which it goes out, and how
// its sending is to go on (held until its first byte, skipping what waited,
// closing at a place). Lines are added, and a hold let go of, under the
// listener's connection-list lock, which gives them their place after the
// log's end; a connection closing drops everything from any thread. The
// connection's writer takes what is added; the outbox's own lock guards
// both sides. The writer reports how far it has sent, so that anybody can
// tell how far behind the connection is.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "sync/thread_annotations.h"

namespace yoriba {

class ConnectionOutbox {
 public:
  // One line of this connection's own, CR LF included; it goes out once the
  // connection has been sent the broadcast log up to position at.
  struct OwnLine {
    uint64_t at;
    std::string bytes;
  };

  // What the writer takes along with the lines. Whether the connection is
  // closed is its own state (ServerConnection::Open), not an order.
  struct Orders {
    bool held = false;                  // send nothing yet
    std::optional<uint64_t> skipTo;     // the log up to here is not sent
    std::optional<uint64_t> closeAt;    // closed once sent up to here
  };

  // A connection begins at the log's start; Sent(position, 0) sets where
  // it begins instead.
  ConnectionOutbox() = default;

  enum class Added { kAdded, kOverLimit, kClosed };
  // Adds line + CR LF after the log's place at (its end now) unless the
  // connection would then be more than limit bytes behind.
  Added Add(std::string_view line, uint64_t at, size_t limit) EXCLUDES(lock_);

  // Bytes the connection is behind with the log ending at logEnd.
  uint64_t Behind(uint64_t logEnd) const;

  // Holds what is written until Unhold.
  void Hold() EXCLUDES(lock_);
  bool Held() const EXCLUDES(lock_);
  // Lets go of the hold; with dropTo, what waited (the log up to there and
  // the own lines) is dropped instead of sent.
  void Unhold(std::optional<uint64_t> dropTo) EXCLUDES(lock_);
  // Takes no more own lines and closes once sent up to the log's place at;
  // nothing when it was closing or closed already.
  void CloseAt(uint64_t at) EXCLUDES(lock_);
  // Drops everything and takes nothing more: the connection is closed.
  void Close() EXCLUDES(lock_);

  // The writer's side. True when something above happened since the last
  // Take; read it after reading the log's end, so that an own line placed
  // before that end is seen.
  bool Changed() const { return changed_.load(std::memory_order_acquire); }
  // Moves the own lines into lines and tells the orders.
  Orders Take(std::deque<OwnLine>& lines) EXCLUDES(lock_);
  // The writer has sent the log up to position and ownBytes more of own lines.
  void Sent(uint64_t position, size_t ownBytes);

 private:
  // Taken under the listener's connection-list lock by those who write, and
  // alone by the writer; nothing is taken under it.
  mutable Mutex lock_;
  std::deque<OwnLine> lines_ GUARDED_BY(lock_);
  Orders orders_ GUARDED_BY(lock_);
  bool closed_ GUARDED_BY(lock_) = false;
  std::atomic<bool> changed_{true};
  // Own bytes not yet sent, taken or not; and the log sent up to here.
  std::atomic<size_t> ownBytes_{0};
  std::atomic<uint64_t> sent_{0};
};

}  // namespace yoriba
