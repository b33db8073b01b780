/*
 * Decides whether a connection from an address is let in and how long its input must wait. Admit
 * finds or makes the address's entry, tests it against the limits and hands out the entry's shared
 * InputPace, whose Take then answers for the input of all its connections together. Each admission
 * needs one Leave, since an entry that still counts connections is never forgotten.
 */
#include "net/address_limits.h"

#include <algorithm>

namespace yoriba {

namespace {

// An address without a pace of its own has no part of the room's budget
// either: it is not held to any.
int RoomShare(int own, int room) { return own > 0 ? room : 0; }

}  // namespace

// Lines and bytes are judged apart: an address with 5 lines a second and no byte rate is a speaker
// and shares the room's line budget, but is not held to its byte budget.
InputPace::InputPace(int linesPerSecond, int lineBurst, int bytesPerSecond, int byteBurst,
                     std::shared_ptr<RoomInput> room)
    : lines_(linesPerSecond, lineBurst),
      bytes_(bytesPerSecond, byteBurst),
      room_(std::move(room)),
      speaker_(room_ && (linesPerSecond > 0 || bytesPerSecond > 0) ? room_->NewSpeaker() : 0),
      roomLines_(room_ ? RoomShare(linesPerSecond, room_->Budget().linesPerSecond) : 0,
                 room_ ? room_->Budget().lineBurst : 1),
      roomBytes_(room_ ? RoomShare(bytesPerSecond, room_->Budget().bytesPerSecond) : 0,
                 room_ ? room_->Budget().byteBurst : 1) {}

InputPace::Clock::duration InputPace::Take(Clock::time_point now, size_t bytes, size_t lines) {
  size_t speaking = 1;
  if (room_) {
    // Reading less is how the room keeps within what the writers deliver.
    if (room_->WritersBehind(now)) return RoomInput::kBehindLook;
    if (speaker_ != 0) speaking = room_->Speaking(speaker_, now);
  }
  MutexLock lock(lock_);
  // No allowance is charged unless all let the lines through; bytes that
  // are no line wait for the byte allowances alone.
  const Clock::duration none = Clock::duration::zero();
  // The longest wait is returned, since every allowance must agree: 20 ms for lines and 50 ms for
  // bytes give 50 ms. Nothing has been counted by then, so asking again costs nothing extra.
  const Clock::duration wait = std::max({lines > 0 ? lines_.Wait(now) : none, bytes_.Wait(now),
                                         lines > 0 ? roomLines_.Wait(now) : none, roomBytes_.Wait(now)});
  if (wait != Clock::duration::zero()) return wait;
  lines_.Count(now, lines);
  bytes_.Count(now, bytes);
  // With 4 addresses speaking, one line of 100 bytes is charged here as 4 lines and 400 bytes,
  // which leaves this address a quarter of the room's rate.
  roomLines_.Count(now, lines * speaking);
  roomBytes_.Count(now, bytes * speaking);
  return wait;
}

bool InputPace::Full(Clock::time_point now) const {
  MutexLock lock(lock_);
  return lines_.Full(now) && bytes_.Full(now) && roomLines_.Full(now) && roomBytes_.Full(now);
}

// A limit of 6 connections a minute gives one every 10 seconds; the test for 0 also keeps the
// division from dividing by zero.
AddressLimits::Entry::Entry(const Settings& settings, const std::shared_ptr<RoomInput>& room)
    : connects(settings.connectsPerMinute <= 0
                   ? Clock::duration::zero()
                   : std::chrono::duration_cast<Clock::duration>(std::chrono::minutes(1)) /
                         settings.connectsPerMinute,
               kConnectBurst),
      pace(std::make_shared<InputPace>(settings.linesPerSecond, settings.lineBurst, settings.bytesPerSecond,
                                       settings.byteBurst, room)) {}

// A recent report keeps the entry as well: without its reportedAt, the next refusal would be
// reported again before kReportInterval is over.
bool AddressLimits::Entry::Forgettable(Clock::time_point now) const {
  return connections == 0 && connects.Full(now) && pace->Full(now) &&
         (!reported || now - reportedAt >= kReportInterval);
}

AddressLimits::Decision AddressLimits::Admit(const PeerAddress& address, Clock::time_point now) {
  Forget(now);
  Entry& entry = addresses_.try_emplace(address, settings_, room_).first->second;
  Decision decision;
  // Tested first, so that a connection refused for the number already open takes nothing from the
  // connecting allowance.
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
  // For an address no longer remembered, or one with no connections counted, nothing is
  // subtracted, so the count cannot fall below zero.
  if (found != addresses_.end() && found->second.connections > 0) --found->second.connections;
  Forget(now);
}

void AddressLimits::Forget(Clock::time_point now) {
  if (now - lastForget_ < std::chrono::seconds(1)) return;
  lastForget_ = now;
  std::erase_if(addresses_, [now](const auto& item) { return item.second.Forgettable(now); });
}

}  // namespace yoriba
