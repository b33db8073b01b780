/*
 * Turns the outcome of the port mapping into one notice, choosing the text by the result and
 * filling in the outside address or the port.
 */
#include "ui/portmap_notice.h"

#include "ui/texts.h"

namespace yoriba {

QString PortmapNotice(const PortmapOutcome& outcome, bool tokenHasAddress) {
  using Result = PortmapOutcome::Result;
  const QString port = QString::number(outcome.port);
  QString notice;
  switch (outcome.result) {
    case Result::kMapped:
      return QString::fromUtf8(ui_texts::kPortMappedNotice).arg(QString::fromStdString(outcome.address));
    case Result::kRefused:
      return QString::fromUtf8(ui_texts::kPortRefusedNotice).arg(port);
    case Result::kReservedAddress:
      return QString::fromUtf8(ui_texts::kReservedOutsideNotice).arg(QString::fromStdString(outcome.address));
    case Result::kNoRouter:
      notice = QString::fromUtf8(ui_texts::kNoRouterNotice).arg(port);
      break;
    case Result::kNoOutsideAddress:
      notice = QString::fromUtf8(ui_texts::kNoOutsideAddressNotice).arg(port);
      break;
  }
  // Only the two results that break out of the switch get here; the others have returned. Without
  // an address in the token either, the warning is added to the notice.
  if (!tokenHasAddress) notice += QString::fromUtf8(ui_texts::kTokenWithoutAddressNotice);
  return notice;
}

}  // namespace yoriba
