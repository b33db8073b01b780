#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace yoriba {

// What the guest tells about its own words and its place in the room
// (SentTexts); implemented beside the message log. Texts are Shift-JIS.
class SentTextView {
 public:
  virtual ~SentTextView() = default;
  // A spoken text went to the room and waits for its entry.
  virtual void ShowWaiting(uint64_t mark, std::string_view text) = 0;
  // The mark's entry came back: the mark goes; the entry shows with the
  // tick's other texts.
  virtual void Delivered(uint64_t mark) = 0;
  // These texts never reached the room, or the connection ended before
  // their entries came back.
  virtual void NotSent(const std::vector<uint64_t>& marks) = 0;
  // Texts wait and the room has said nothing for a while; and, after that,
  // the first thing that arrived.
  virtual void NoAnswer() = 0;
  virtual void AnswerAgain() = 0;
  // The room lists the guest under name, not the nickname it sent.
  virtual void RenamedByRoom(std::string_view name) = 0;
};

}  // namespace yoriba
