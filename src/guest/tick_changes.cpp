#include "guest/tick_changes.h"

#include <utility>

#include "guest/guest_view.h"

namespace yoriba {

void TickChanges::AppendMessage(std::string_view text) {
  messages_.emplace_back(text);
  if (messages_.size() >= kMessagesPerEdit) ShowMessages();
}

void TickChanges::ReplaceNicknames(std::vector<std::string> names) { nicknames_ = std::move(names); }

void TickChanges::DrawPiece(std::string_view payload) {
  repaint_ = true;
  view_.DrawPiece(payload);
}

void TickChanges::DrawStyledPiece(const StyledPiece& piece) {
  repaint_ = true;
  view_.DrawStyledPiece(piece);
}

void TickChanges::ClearWhiteboard() {
  repaint_ = true;
  view_.ClearWhiteboard();
}

// Each part is emptied before the view runs, so that a view error leaves
// nothing behind to be shown a second time.
void TickChanges::ShowMessages() {
  if (messages_.empty()) return;
  std::vector<std::string> messages;
  messages.swap(messages_);
  messages_.reserve(kMessagesPerEdit);
  view_.AppendMessages(messages);
}

void TickChanges::Show() {
  ShowMessages();
  if (nicknames_) {
    const std::vector<std::string> nicknames = std::move(*nicknames_);
    nicknames_.reset();
    view_.ReplaceNicknames(nicknames);
  }
  if (std::exchange(repaint_, false)) view_.RepaintWhiteboard();
}

}  // namespace yoriba
