#include "guest/room_closing.h"

#include "protocol/chat_entry.h"
#include "protocol/fixed_texts.h"

namespace yoriba {
namespace {

constexpr std::string_view kFullWidthColon = "\x81\x46";  // ：

}  // namespace

bool SaysRoomClosed(std::string_view text) {
  const std::optional<ChatEntryParts> parts = SplitChatEntry(text);
  if (!parts || parts->body != kRoomClosed) return false;
  // "：" host voice "：" date-time, with no further full-width colon, which
  // would mean a longer sender.
  std::string_view header = parts->header;
  header.remove_prefix(kFullWidthColon.size());
  if (!header.starts_with(kHostVoice)) return false;
  header.remove_prefix(kHostVoice.size());
  if (!header.starts_with(kFullWidthColon)) return false;
  header.remove_prefix(kFullWidthColon.size());
  return header.find(kFullWidthColon) == std::string_view::npos;
}

}  // namespace yoriba
