/*
 * Brings the window forward, hands the link's token to the join dialog and opens it through the
 * window's own menu item, the same path as a click.
 */
#include "ui/join_offer.h"

#include <QAction>
#include <QApplication>

#include "launch/link_channel.h"
#include "token/invite_link.h"
#include "ui/error_box.h"
#include "ui/join_dialog.h"
#include "ui/main_window.h"
#include "ui/screen_text.h"

namespace yoriba {

void OfferJoin(TForm1& window, TForm3& joinDialog, const QString& link) {
  if (window.isMinimized()) window.showNormal();
  window.raise();
  window.activateWindow();
  RunGuarded(&window, [&] {
    joinDialog.SetToken(TokenFromInvite(ProgramText(link)));
    // The token is already in its field and waits there if the dialog stays shut. In a room, this
    // item would ask to leave instead.
    if (!window.Client1->isChecked() && QApplication::activeModalWidget() == nullptr) {
      window.Client1->trigger();
    }
  });
}

void OfferJoinForEveryLink(LinkChannel& channel, TForm1& window, TForm3& joinDialog) {
  // Queued, so that the join dialog's own event loop never runs inside the
  // socket's handler.
  QObject::connect(
      &channel, &LinkChannel::LinkArrived, &window,
      [&window, &joinDialog](const QString& link) { OfferJoin(window, joinDialog, link); },
      Qt::QueuedConnection);
}

}  // namespace yoriba
