#pragma once

// What one tick of the poll changes on screen, gathered so that each pane
// changes once per tick however many lines the tick handled: the texts for
// the message log in order, the last nickname roster (each one replaces the
// list whole, so the last one is what the list shows), and whether the
// whiteboard needs a repaint. Stroke pieces and clears reach the surface at
// once and in order, since a bad piece must stop at its bad field.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yoriba {

class GuestView;

class TickChanges {
 public:
  explicit TickChanges(GuestView& view) : view_(view) {}

  void AppendMessage(std::string_view text);
  void ReplaceNicknames(std::vector<std::string> names);
  // Errors of the view reach the caller; the lines drawn before the error
  // are repainted with the rest.
  void DrawPiece(std::string_view payload);
  void ClearWhiteboard();

  // Hands what was gathered to the view (log, nickname list, repaint) and
  // starts over empty. Nothing gathered, nothing called.
  void Show();

 private:
  GuestView& view_;
  std::vector<std::string> messages_;
  std::optional<std::vector<std::string>> nicknames_;
  bool repaint_ = false;
};

}  // namespace yoriba
