/*
 * Recognises the closing notice by splitting the text and matching both parts exactly.
 */
#include "guest/room_closing.h"

#include "protocol/chat_entry.h"
#include "protocol/fixed_texts.h"

namespace yoriba {

bool SaysRoomClosed(std::string_view text) {
  const std::optional<ChatEntryParts> parts = SplitChatEntry(text);
  // Text that does not split gives false.
  return parts && parts->body == kRoomClosed && parts->sender == kHostVoice;
}

}  // namespace yoriba
