#pragma once

// The join dialog: a nickname and a connection token, or joining the room
// this instance hosts.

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
};

}  // namespace yoriba
