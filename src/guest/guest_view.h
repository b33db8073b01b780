#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "whiteboard/styled_piece.h"

namespace yoriba {

// What the guest shows; implemented by the main window. Texts are Shift-JIS.
// A poll tick gathers its changes (see TickChanges): the nickname list and
// the repaint come once per tick, the log's texts in a few large edits.
class GuestView {
 public:
  virtual ~GuestView() = default;
  // Appends each text, in order, to the message log.
  virtual void AppendMessages(const std::vector<std::string>& texts) = 0;
  virtual void ReplaceNicknames(const std::vector<std::string>& names) = 0;
  virtual void SetJoinedMark(bool joined) = 0;
  // The connection ended without the user leaving: the host closed it, the
  // host stopped, or the network broke. Follows the emptied nickname list.
  virtual void ConnectionLost() = 0;
  // Draw on the whiteboard's surface; RepaintWhiteboard shows the result.
  // DrawPiece may throw EConvertError after drawing the lines before the bad
  // field.
  virtual void DrawPiece(std::string_view payload) = 0;
  virtual void DrawStyledPiece(const StyledPiece& piece) = 0;
  virtual void ClearWhiteboard() = 0;
  virtual void RepaintWhiteboard() = 0;
  // Shows an error raised while acting on a received text. Called inside the
  // poll, so that ticks arriving while the error is shown find the poll busy
  // and return instead of stacking up further errors.
  virtual void ReportError(const std::exception& error) = 0;
  // Adds a line to the debug log: the date-time text, a blank and message.
  virtual void AddDebugLine(std::string_view message) = 0;
};

}  // namespace yoriba
