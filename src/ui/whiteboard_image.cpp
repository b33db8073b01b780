/*
 * Paints the board's surface enlarged by a whole scale and turns mouse positions back into surface
 * coordinates for its signals. It keeps no copy of the drawing: paintEvent reads board_ each time,
 * so the board must outlive the widget. The cursor depends on both pen width and scale, so a
 * change of either rebuilds it.
 */
#include "ui/whiteboard_image.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>

#include "whiteboard/whiteboard.h"

namespace yoriba {

WhiteboardImage::WhiteboardImage(const Whiteboard& board, QWidget* parent)
    : QWidget(parent), board_(board) {
  setFixedSize(Whiteboard::kWidth, Whiteboard::kHeight);
  setMouseTracking(true);
  // Clicked into, the board takes the pen keys.
  setFocusPolicy(Qt::StrongFocus);
  // Qt no longer clears the background first, so paintEvent has to cover the whole exposed area.
  setAttribute(Qt::WA_OpaquePaintEvent);
  UpdateCursor();
}

int WhiteboardImage::FitScale(QSize available) {
  // Division rounds down and the tighter side wins: 1300 x 900 gives min(2, 1) = 1. The floor of 1
  // matters because painting and ToSurface divide by the scale.
  return std::max(1, std::min(available.width() / Whiteboard::kWidth, available.height() / Whiteboard::kHeight));
}

void WhiteboardImage::SetScale(int scale) {
  if (scale == scale_) return;
  scale_ = scale;
  setFixedSize(Whiteboard::kWidth * scale, Whiteboard::kHeight * scale);
  UpdateCursor();
  update();
}

void WhiteboardImage::ShowPen(PenStyle pen) {
  pen_ = pen;
  UpdateCursor();
}

void WhiteboardImage::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // Whole scales need no smoothing: each surface pixel becomes a square.
  const QRect target = event->rect();
  // The start rounds down and the 2 extra pixels cover those cut at either edge: at scale 3,
  // screen columns 5 to 9 touch surface columns 1, 2 and 3, while 5 / 3 alone gives 1.
  const QRect source(target.left() / scale_, target.top() / scale_, target.width() / scale_ + 2,
                     target.height() / scale_ + 2);
  painter.drawImage(QRect(source.topLeft() * scale_, source.size() * scale_), board_.Image(), source);
}

QPoint WhiteboardImage::ToSurface(QPointF position) const {
  // Floor keeps points beyond the left and top edges negative: -1 at scale 2 becomes -1, where a
  // bare cast would give 0.
  return {static_cast<int>(std::floor(position.x() / scale_)), static_cast<int>(std::floor(position.y() / scale_))};
}

// A ring of the pen's diameter on screen, black inside white so that it
// shows on any colour; below a few screen pixels a cross shows better.
void WhiteboardImage::UpdateCursor() {
  const int diameter = pen_.width * scale_;
  if (diameter < 4) {
    setCursor(Qt::CrossCursor);
    return;
  }
  // Two pixels of margin on each side hold the outer half of the 3-pixel white line.
  const int side = diameter + 4;
  QPixmap pixmap(side, side);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF ring(2, 2, diameter, diameter);
  painter.setPen(QPen(Qt::white, 3));
  painter.drawEllipse(ring);
  painter.setPen(QPen(Qt::black, 1));
  painter.drawEllipse(ring);
  painter.end();
  setCursor(QCursor(pixmap, side / 2, side / 2));
}

void WhiteboardImage::mousePressEvent(QMouseEvent* event) {
  const QPoint at = ToSurface(event->position());
  emit MouseDown(event->button(), at.x(), at.y());
}

void WhiteboardImage::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = ToSurface(event->position());
  emit MouseMove(at.x(), at.y());
}

void WhiteboardImage::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = ToSurface(event->position());
  emit MouseUp(event->button(), at.x(), at.y());
}

}  // namespace yoriba
