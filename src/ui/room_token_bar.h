#pragma once

// The main window's status bar content while hosting: the room's token, to
// select and copy, the button that copies it as an invite link, and while
// the room takes web guests the button that copies its web page's address.
// So the token is at hand where the room is, not only on the Debug page.

#include <QWidget>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace yoriba {

class CopyLinkButton;

class RoomTokenBar : public QWidget {
  Q_OBJECT

 public:
  explicit RoomTokenBar(QWidget* parent);

  // The token shown (Shift-JIS).
  void ShowToken(const std::string& token);
  std::string Token() const;
  // The web page's address (ASCII); empty hides its button.
  void ShowWebAddress(const std::string& address);

  QLabel* Label;
  QLineEdit* TokenField;  // read-only
  CopyLinkButton* CopyButton;
  QPushButton* WebButton;  // copies the web page's address

 private:
  std::string webAddress_;
};

}  // namespace yoriba
