#include "guest/tick_changes.h"

#include <utility>

#include "guest/guest_view.h"

namespace yoriba {

void TickChanges::AppendMessage(std::string_view text) { messages_.emplace_back(text); }

void TickChanges::ReplaceNicknames(std::vector<std::string> names) { nicknames_ = std::move(names); }

void TickChanges::DrawPiece(std::string_view payload) {
  repaint_ = true;
  view_.DrawPiece(payload);
}

void TickChanges::ClearWhiteboard() {
  repaint_ = true;
  view_.ClearWhiteboard();
}

void TickChanges::Show() {
  // Emptied before the view runs, so that a view error leaves nothing behind
  // to be shown a second time.
  std::vector<std::string> messages;
  messages.swap(messages_);
  std::optional<std::vector<std::string>> nicknames;
  nicknames.swap(nicknames_);
  const bool repaint = std::exchange(repaint_, false);

  if (!messages.empty()) view_.AppendMessages(messages);
  if (nicknames) view_.ReplaceNicknames(*nicknames);
  if (repaint) view_.RepaintWhiteboard();
}

}  // namespace yoriba
