/*
 * Copies the invite link, swaps the caption for a notice and lets a single-shot timer swap it
 * back.
 */
#include "ui/copy_link_button.h"

#include <QClipboard>
#include <QGuiApplication>

#include "token/invite_link.h"
#include "ui/screen_text.h"
#include "ui/texts.h"

namespace yoriba {

CopyLinkButton::CopyLinkButton(QWidget* parent)
    : QPushButton(QString::fromUtf8(ui_texts::kCopyInviteLinkButton), parent) {
  captionBack_.setSingleShot(true);
  captionBack_.setInterval(kCopiedShownMs);
  // The timer is a member and the button is the connection's context, so a button destroyed within
  // the two seconds gets no late setText.
  connect(&captionBack_, &QTimer::timeout, this,
          [this] { setText(QString::fromUtf8(ui_texts::kCopyInviteLinkButton)); });
}

void CopyLinkButton::Copy(const std::string& token) {
  QGuiApplication::clipboard()->setText(ScreenText(InviteLink(token)));
  setText(QString::fromUtf8(ui_texts::kCopiedButton));
  captionBack_.start();  // a second press starts the moment over
}

}  // namespace yoriba
