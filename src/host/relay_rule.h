#pragma once

// What the room does with a line a listed guest sent (decoded, not
// empty). Spoken text goes out as the guest's chat entry. A control
// message goes out as it is, in the host's voice, except the roster, which
// is the host's alone to send, and a stroke piece no whiteboard can read,
// which would only open an error box on every guest's window (or, styled,
// would be dropped by every one); stroke pieces, plain ("DRAW") and styled
// ("STROKE"), and clears also change the room's board.

#include <string>
#include <string_view>

namespace yoriba {

struct Relay {
  enum class Kind {
    kChatEntry,  // the guest's own words
    kControl,    // a control message, as it is
    kStroke,     // a stroke piece, as it is, kept on the board
    kClear,      // a clear, as it is; the board empties
    kNothing,    // not relayed
  };
  Kind kind;
  // For a stroke piece not relayed: why, for the operator, and its command.
  std::string refusal;
  std::string_view command;
};

Relay RelayOf(std::string_view text);

}  // namespace yoriba
