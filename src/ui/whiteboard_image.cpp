#include "ui/whiteboard_image.h"

#include <QMouseEvent>
#include <QPainter>

#include "whiteboard/whiteboard.h"

namespace yoriba {

WhiteboardImage::WhiteboardImage(const Whiteboard& board, QWidget* parent)
    : QWidget(parent), board_(board) {
  setFixedSize(Whiteboard::kWidth, Whiteboard::kHeight);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void WhiteboardImage::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.drawImage(event->rect(), board_.Image(), event->rect());
}

void WhiteboardImage::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  emit MouseDown(event->button(), at.x(), at.y());
}

void WhiteboardImage::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  emit MouseMove(at.x(), at.y());
}

void WhiteboardImage::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  emit MouseUp(event->button(), at.x(), at.y());
}

}  // namespace yoriba
