#pragma once

// The guest's own spoken texts on their way through the room. A room sends
// every spoken text back to its speaker as a chat entry, in the order it
// relays them, under the name the room gave the speaker, which may differ
// from the nickname sent (" (2)" after a name already listed, "名無しさん"
// for an empty or reserved one). So each text sent waits for its entry:
//
//   - The room's name for this guest is learned from the first arrival
//     announcement after connecting that names a name the room could have
//     made of the nickname (RoomFormOf). Until then an entry under any
//     guest's name may answer; its sender is then taken as the name.
//   - An entry under that name answers the first waiting text, in the
//     order sent, that is its body. The room relays one connection's lines
//     in order, so waiting texts sent before the answered one were lost.
//   - A text starting with "@" is a control message: it waits for nothing.
//   - The room is silent when texts wait and nothing at all has arrived
//     for kNoAnswerAfter, counted from the last arrival or the first
//     waiting text's sending, whichever is later: told once, until
//     something arrives again.
//
// Texts are Shift-JIS bytes, trimmed as sent.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yoriba {

// Whether the room could list a guest that sent nickname (its nickname
// line) as name: the nickname itself, its listed form, or that form
// (perhaps cut) followed by " (<number>)".
bool RoomFormOf(std::string_view name, std::string_view nickname);

class SentTexts {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kNoAnswerAfter{10};

  // A new connection whose nickname line was nickname: nothing waits, and
  // the room's name for the guest is not known yet.
  void Connected(std::string nickname, Clock::time_point now);

  // A text written to the room: its mark's number, or nothing when it
  // waits for no entry.
  std::optional<uint64_t> Sent(std::string_view text, Clock::time_point now);

  // What a text from the room (decoded, not empty) means for the marks.
  struct Arrival {
    std::optional<uint64_t> delivered;  // the mark this entry answers
    std::vector<uint64_t> lost;         // marks passed over by that answer
    bool answeredAgain = false;         // the first arrival after a silence
    // The room's name for the guest, learned now and not the nickname sent.
    std::optional<std::string> renamed;
  };
  Arrival Arrived(std::string_view text, Clock::time_point now);

  // True once when the room has become silent (see above).
  bool SilenceBegan(Clock::time_point now);

  // The connection ended: the marks still waiting, in the order sent;
  // nothing waits afterwards.
  std::vector<uint64_t> Ended();

  size_t Waiting() const { return waiting_.size(); }
  const std::optional<std::string>& RoomName() const { return roomName_; }

 private:
  struct Mark {
    uint64_t number;
    std::string text;
    Clock::time_point sentAt;
  };
  void LearnFromArrival(std::string_view body, Arrival& arrival);

  std::string nickname_;
  std::optional<std::string> roomName_;
  std::deque<Mark> waiting_;
  uint64_t nextNumber_ = 1;
  Clock::time_point lastArrival_{};
  bool silenceTold_ = false;
};

}  // namespace yoriba
