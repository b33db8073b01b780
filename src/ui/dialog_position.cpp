/*
 * Halves the size difference to centre the dialog, then clamps each axis separately.
 */
#include "ui/dialog_position.h"

#include <algorithm>

namespace yoriba {

QPoint CentredDialogPosition(const QRect& owner, const QSize& dialog, const QPoint& screenTopLeft) {
  const int x = owner.left() + (owner.width() - dialog.width()) / 2;
  const int y = owner.top() + (owner.height() - dialog.height()) / 2;
  // An x of -40 becomes 0 when the screen starts at 0.
  return {std::max(x, screenTopLeft.x()), std::max(y, screenTopLeft.y())};
}

}  // namespace yoriba
