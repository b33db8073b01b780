/*
 * Sorts a guest's line into a Relay by its control command, if it has one, and sends nothing
 * itself. Both stroke commands have their payload checked first, each by its own test, and a
 * refused one carries the reason and its command.
 */
#include "host/relay_rule.h"

#include <cstddef>
#include <optional>

#include "protocol/control_message.h"
#include "protocol/fixed_texts.h"
#include "whiteboard/stroke_piece.h"
#include "whiteboard/styled_piece.h"

namespace yoriba {
namespace {

// Why no whiteboard could draw the piece; nothing when every one can.
std::optional<std::string> StrokeRefusal(const std::string& payload) {
  if (std::optional<std::string> error = StrokePieceError(payload)) return error;
  size_t points = 0;
  // Read only once StrokePieceError has found no fault; the callback counts points without keeping
  // them.
  ReadStrokePiece(payload, [&points](StrokePoint) { ++points; });
  if (points > kMaxStrokePiecePoints) return std::to_string(points) + " points, more than a piece holds";
  return std::nullopt;
}

}  // namespace

Relay RelayOf(std::string_view text) {
  const std::optional<ControlMessage> message = SplitControlMessage(text);
  if (!message) return {Relay::Kind::kChatEntry, {}, {}};
  if (message->name == kClientsCommand) return {Relay::Kind::kNothing, {}, {}};
  if (message->name == kClearCommand) return {Relay::Kind::kClear, {}, {}};
  if (message->name == kStrokeCommand) {
    if (std::optional<std::string> refusal = StyledPieceError(message->payload)) {
      return {Relay::Kind::kNothing, std::move(*refusal), kStrokeCommand};
    }
    return {Relay::Kind::kStroke, {}, {}};
  }
  // A control name not tested here still goes out as it is; only kDrawCommand continues below.
  if (message->name != kDrawCommand) return {Relay::Kind::kControl, {}, {}};
  if (std::optional<std::string> refusal = StrokeRefusal(message->payload)) {
    return {Relay::Kind::kNothing, std::move(*refusal), kDrawCommand};
  }
  return {Relay::Kind::kStroke, {}, {}};
}

}  // namespace yoriba
