#pragma once

// The "ﾘﾝｸをｺﾋﾟｰ" button: copies a token as an invite link and says
// "ｺﾋﾟｰしました" for a moment, so that the press is seen to have worked.

#include <QPushButton>
#include <QTimer>

#include <string>

namespace yoriba {

class CopyLinkButton : public QPushButton {
  Q_OBJECT

 public:
  static constexpr int kCopiedShownMs = 2000;

  explicit CopyLinkButton(QWidget* parent);

  // Puts InviteLink(token) (token in Shift-JIS) on the clipboard.
  void Copy(const std::string& token);

 private:
  QTimer captionBack_;
};

}  // namespace yoriba
