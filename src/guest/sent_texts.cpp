/*
 * Matches entries coming back from the room against a queue of sent texts, oldest first. Sent
 * queues a numbered mark; Arrived removes the mark an entry answers together with those before it,
 * SilenceBegan only looks at the queue, and Ended empties it. Connected has to run before a
 * connection's first Sent, since it clears the queue. Mark numbers keep counting across
 * connections, so a late reference to an old mark cannot hit a new one.
 */
#include "guest/sent_texts.h"

#include <algorithm>
#include <utility>

#include "protocol/chat_entry.h"
#include "protocol/fixed_texts.h"
#include "protocol/nickname.h"

namespace yoriba {
namespace {

// name is stem " (" digits ")".
std::optional<std::string_view> NumberedStem(std::string_view name) {
  if (!name.ends_with(')')) return std::nullopt;
  const size_t open = name.rfind(" (");
  if (open == std::string_view::npos) return std::nullopt;
  // For "Bob (2)" open is 3 and the size 7, so one character is taken from index 5.
  const std::string_view digits = name.substr(open + 2, name.size() - open - 3);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return name.substr(0, open);
}

}  // namespace

bool RoomFormOf(std::string_view name, std::string_view nickname) {
  if (name.empty()) return false;
  if (name == nickname) return true;
  const std::string listed = ListedNickname(nickname);
  if (name == listed) return true;
  const std::optional<std::string_view> stem = NumberedStem(name);
  // A prefix is enough because the listed form may be cut before the number; an empty stem would
  // be a prefix of every nickname.
  return stem && !stem->empty() && std::string_view(listed).starts_with(*stem);
}

void SentTexts::Connected(std::string nickname, Clock::time_point now) {
  nickname_ = std::move(nickname);
  roomName_.reset();
  waiting_.clear();
  lastArrival_ = now;
  silenceTold_ = false;
}

std::optional<uint64_t> SentTexts::Sent(std::string_view text, Clock::time_point now) {
  if (text.empty() || text.front() == '@') return std::nullopt;
  waiting_.push_back({nextNumber_, std::string(text), now});
  return nextNumber_++;
}

void SentTexts::LearnFromArrival(std::string_view body, Arrival& arrival) {
  if (roomName_ || !body.ends_with(kArrivalSuffix)) return;
  const std::string_view name = body.substr(0, body.size() - kArrivalSuffix.size());
  if (!RoomFormOf(name, nickname_)) return;
  roomName_ = std::string(name);
  if (name != nickname_) arrival.renamed = roomName_;
}

SentTexts::Arrival SentTexts::Arrived(std::string_view text, Clock::time_point now) {
  Arrival arrival;
  // Any text ends a silence, even one that is no chat entry, so this comes before the parsing.
  lastArrival_ = now;
  arrival.answeredAgain = std::exchange(silenceTold_, false);

  const std::optional<ChatEntryParts> entry = SplitChatEntry(text);
  if (!entry) return arrival;
  if (entry->sender == kHostVoice) {
    LearnFromArrival(entry->body, arrival);
    return arrival;
  }
  if (roomName_ && entry->sender != *roomName_) return arrival;
  const auto answered = std::find_if(waiting_.begin(), waiting_.end(),
                                     [&](const Mark& mark) { return mark.text == entry->body; });
  if (answered == waiting_.end()) return arrival;
  if (!roomName_) roomName_ = std::string(entry->sender);
  // With marks 4, 5 and 6 waiting, an entry that answers 5 reports 4 as lost and leaves 6.
  for (auto passed = waiting_.begin(); passed != answered; ++passed) arrival.lost.push_back(passed->number);
  arrival.delivered = answered->number;
  waiting_.erase(waiting_.begin(), answered + 1);
  return arrival;
}

bool SentTexts::SilenceBegan(Clock::time_point now) {
  if (silenceTold_ || waiting_.empty()) return false;
  // After a long quiet spell a new text still gets its full wait: last arrival at 0 s, sent at 60
  // s, silent from 70 s.
  const Clock::time_point since = std::max(lastArrival_, waiting_.front().sentAt);
  if (now - since < kNoAnswerAfter) return false;
  silenceTold_ = true;
  return true;
}

std::vector<uint64_t> SentTexts::Ended() {
  std::vector<uint64_t> numbers;
  for (const Mark& mark : waiting_) numbers.push_back(mark.number);
  waiting_.clear();
  silenceTold_ = false;
  return numbers;
}

}  // namespace yoriba
