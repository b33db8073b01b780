#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace yoriba {

// Where a dialog of outer size dialog opens: centred over the owner's outer
// rectangle, moved right or down where that would start left of or above
// the screen's top-left corner.
QPoint CentredDialogPosition(const QRect& owner, const QSize& dialog, const QPoint& screenTopLeft);

}  // namespace yoriba
