/*
 * Puts two optional hooks before the editor's own key handling and tracks whether an input method
 * is composing.
 */
#include "ui/send_memo.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

namespace yoriba {

SendMemo::SendMemo(QWidget* parent) : QPlainTextEdit(parent) {
  setTabChangesFocus(true);  // Tab moves the focus on
}

void SendMemo::keyPressEvent(QKeyEvent* event) {
  if (OnKeyDown) OnKeyDown(event);
  if (OnKeyPress && OnKeyPress(event)) {
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void SendMemo::inputMethodEvent(QInputMethodEvent* event) {
  // Set before the base call, so handlers run by its text changes see the new state.
  composing_ = !event->preeditString().isEmpty();
  QPlainTextEdit::inputMethodEvent(event);
}

}  // namespace yoriba
