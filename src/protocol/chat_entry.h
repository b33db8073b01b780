#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace yoriba {

// "：" sender "：" date-time CR LF text CR LF, each part taken unchanged.
std::string ChatEntry(std::string_view sender, std::string_view dateTime, std::string_view text);

// A received chat entry taken apart for display: the header is its first
// line ("：" sender "：" date-time), the body everything after that line's
// CR LF, without the entry's final CR LF. Nothing for a text that does not
// start with "：" or has no CR LF. A body line shaped like a header stays
// in the body. The sender is the header's part between its first "："
// and its last (a date-time holds none, a name may); empty when the header
// has only one.
struct ChatEntryParts {
  std::string_view header;
  std::string_view body;
  std::string_view sender;
};
std::optional<ChatEntryParts> SplitChatEntry(std::string_view text);

}  // namespace yoriba
