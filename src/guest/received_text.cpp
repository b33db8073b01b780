#include "guest/received_text.h"

#include "guest/guest_view.h"
#include "protocol/control_message.h"
#include "protocol/fixed_texts.h"
#include "protocol/roster.h"

namespace yoriba {

void ActOnReceivedText(std::string_view text, GuestView& view) {
  if (text.empty()) return;
  if (text.front() != '@') {
    view.AppendMessage(std::string(text));
    return;
  }
  const std::optional<ControlMessage> message = SplitControlMessage(text);
  if (!message) return;
  if (message->name == kClientsCommand) {
    view.ReplaceNicknames(SplitNicknameList(message->payload));
  } else if (message->name == kDrawCommand) {
    view.DrawPiece(message->payload);
  } else if (message->name == kClearCommand) {
    view.ClearWhiteboard();
  }
}

}  // namespace yoriba
