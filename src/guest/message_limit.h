#pragma once

// What the send action refuses instead of losing: a message while no room
// is joined, and a message too long for the line limit. A host ends a
// connection whose line passes the limit, and a guest cannot read a relayed
// chat entry that passes it, so such a message would be lost with the
// connection, or silently.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "protocol/nickname.h"

namespace yoriba {

// The longest date-time text a host is taken to write into a chat entry:
// its form comes from the host's regional settings, which the guest cannot
// know; 64 bytes holds every short date and long time a locale writes.
inline constexpr size_t kLongestDateTimeLength = 64;

// The longest message (Shift-JIS bytes, trimmed) whose chat entry, under a
// name of kMaxNicknameLength bytes and a date-time of kLongestDateTimeLength
// bytes, still fits the line limit once encoded. The message's own line is
// shorter than its entry, so it fits too.
size_t LongestMessageLength();

class MessageTooLong : public std::runtime_error {
 public:
  explicit MessageTooLong(size_t length);
  size_t Length() const { return length_; }

 private:
  size_t length_;
};

class NotJoined : public std::runtime_error {
 public:
  NotJoined() : std::runtime_error("Not connected to a room") {}
};

// Throws MessageTooLong when the text, trimmed, is longer than
// LongestMessageLength.
void CheckMessageLength(std::string_view text);

}  // namespace yoriba
