#pragma once

// What one tick of the poll changes on screen, gathered so that the panes
// change once per tick however many lines the tick handled: the last
// nickname roster (each one replaces the list whole, so the last one is what
// the list shows), whether the whiteboard needs a repaint, and the texts for
// the message log in order. Stroke pieces and clears reach the surface at
// once and in order, since a bad piece must stop at its bad field.
//
// The log takes its texts in edits of up to kMessagesPerEdit: an edit costs
// a fixed part (layout, scrolling) and a part per text, so texts one by one
// cost many times as much, while one edit for a whole backlog would be paid
// after the tick had checked its budget. An edit of this size costs well
// under a millisecond, so a tick that counts it ends close to its budget.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yoriba {

class GuestView;
struct StyledPiece;

class TickChanges {
 public:
  static constexpr size_t kMessagesPerEdit = 100;

  explicit TickChanges(GuestView& view) : view_(view) {}

  // Hands the gathered texts to the view once there are kMessagesPerEdit.
  void AppendMessage(std::string_view text);
  void ReplaceNicknames(std::vector<std::string> names);
  // Errors of the view reach the caller; the lines drawn before the error
  // are repainted with the rest.
  void DrawPiece(std::string_view payload);
  void DrawStyledPiece(const StyledPiece& piece);
  void ClearWhiteboard();

  // Hands what was gathered to the view (log, nickname list, repaint) and
  // starts over empty. Nothing gathered, nothing called.
  void Show();

 private:
  void ShowMessages();

  GuestView& view_;
  std::vector<std::string> messages_;
  std::optional<std::vector<std::string>> nicknames_;
  bool repaint_ = false;
};

}  // namespace yoriba
