#pragma once

// The join dialog: a nickname and a connection token, or joining the room
// this instance hosts. OK joins while the dialog is still open, so that a
// token that names no room, or a room that cannot be reached, leaves what
// was typed in place, the token field in focus.

#include <functional>
#include <string>

#include "ui/fixed_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace yoriba {

class TForm3 : public FixedDialog {
  Q_OBJECT

 public:
  explicit TForm3(QWidget* owner);

  // The fields trimmed, Shift-JIS. The full-width blank is not trimmed.
  std::string GetNickname() const;
  std::string GetToken() const;
  // Puts a token (Shift-JIS) into the token field, as from an invite link.
  void SetToken(const std::string& token);
  // What OK does before the dialog closes: joins the token's room, or
  // throws why not.
  void UseJoin(std::function<void()> join) { join_ = std::move(join); }

  void Button1Click();  // OK
  void Button2Click();  // Cancel
  void Button3Click();  // Yes: join one's own room

  QLabel* Label1;
  QLabel* Label2;
  QLineEdit* Edit1;  // nickname
  QLineEdit* Edit2;  // token
  QPushButton* Button1;
  QPushButton* Button2;
  QPushButton* Button3;

 protected:
  // Each opening starts in the nickname field, its text selected.
  void showEvent(QShowEvent* event) override;

 private:
  std::function<void()> join_;
};

}  // namespace yoriba
