#include "guest/received_text.h"

#include "guest/drawing_error.h"
#include "guest/tick_changes.h"
#include "protocol/control_message.h"
#include "protocol/fixed_texts.h"
#include "protocol/roster.h"
#include "text/convert_error.h"
#include "whiteboard/styled_piece.h"

namespace yoriba {

void ActOnReceivedText(std::string_view text, TickChanges& changes) {
  if (text.empty()) return;
  if (text.front() != '@') {
    changes.AppendMessage(text);
    return;
  }
  const std::optional<ControlMessage> message = SplitControlMessage(text);
  if (!message) return;
  if (message->name == kClientsCommand) {
    changes.ReplaceNicknames(SplitNicknameList(message->payload));
  } else if (message->name == kDrawCommand) {
    try {
      changes.DrawPiece(message->payload);
    } catch (const std::exception& error) {
      throw DrawingError(error.what(), message->payload);
    }
  } else if (message->name == kStrokeCommand) {
    // Only a piece that reads whole is drawn. The room's host relays no
    // other; one that slipped through another host is dropped quietly, as
    // peers that do not know styled pieces drop them all.
    StyledPiece piece;
    try {
      piece = ReadStyledPiece(message->payload);
    } catch (const EConvertError&) {
      return;
    }
    changes.DrawStyledPiece(piece);
  } else if (message->name == kClearCommand) {
    changes.ClearWhiteboard();
  }
}

}  // namespace yoriba
