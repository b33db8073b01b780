#pragma once

// The input memo. Each key event is first shown to the key-down hook, then
// its character to the character hook, which may swallow the event; this
// keeps the two-step send-key rule of the form in one event.

#include <QPlainTextEdit>

#include <functional>

namespace yoriba {

class SendMemo : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit SendMemo(QWidget* parent);

  int Tag = 0;  // the send-on-Enter flag: Shift+Enter went down, its character not yet handled

  std::function<void(QKeyEvent*)> OnKeyDown;
  // True swallows the event: the memo does not see it.
  std::function<bool(QKeyEvent*)> OnKeyPress;

  // An input method is composing text that is not committed yet.
  bool Composing() const { return composing_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  bool composing_ = false;
};

}  // namespace yoriba
