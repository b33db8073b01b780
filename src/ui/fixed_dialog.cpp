#include "ui/fixed_dialog.h"

#include <QScreen>

#include "ui/dialog_position.h"
#include "ui/fonts.h"

namespace yoriba {

FixedDialog::FixedDialog(const QString& caption, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
  setWindowTitle(caption);
  setFont(PixelFont(kPGothicFace, 12));
  setFixedSize(321, 105);
}

int FixedDialog::Open() {
  if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr) {
    const QScreen* screen = owner->screen();
    const QPoint screenTopLeft = screen ? screen->virtualGeometry().topLeft() : QPoint();
    // Before the first opening the dialog's frame is not known yet; the
    // owner's frame, drawn by the same window manager, stands in for it.
    QSize outer = frameGeometry().size();
    if (!openedBefore_) outer += owner->frameGeometry().size() - owner->size();
    openedBefore_ = true;
    move(CentredDialogPosition(owner->frameGeometry(), outer, screenTopLeft));
  }
  return exec();
}

void FixedDialog::reject() { done(kCancel); }

}  // namespace yoriba
