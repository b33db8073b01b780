#pragma once

// The main window's status bar content while hosting: the room's token, to
// select and copy, and the button that copies it as an invite link. So the
// token is at hand where the room is, not only on the Debug page.

#include <QWidget>

#include <string>

class QLabel;
class QLineEdit;

namespace yoriba {

class CopyLinkButton;

class RoomTokenBar : public QWidget {
  Q_OBJECT

 public:
  explicit RoomTokenBar(QWidget* parent);

  // The token shown (Shift-JIS).
  void ShowToken(const std::string& token);
  std::string Token() const;

  QLabel* Label;
  QLineEdit* TokenField;  // read-only
  CopyLinkButton* CopyButton;
};

}  // namespace yoriba
