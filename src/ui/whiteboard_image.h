#pragma once

// The whiteboard on screen: shows the 640 x 480 surface at a whole scale
// (1x, 2x, ...), so that every surface pixel is a square of screen pixels,
// and reports the pointer in surface coordinates. Moves are reported
// without a button held too, since a stroke whose release was lost goes on
// drawing. While a button is held the widget keeps the pointer, so moves
// and the release outside it still arrive, with coordinates beyond the
// surface's edges. The cursor is a ring the size of the pen on screen.

#include <QWidget>

#include "whiteboard/pen_style.h"

namespace yoriba {

class Whiteboard;

class WhiteboardImage : public QWidget {
  Q_OBJECT

 public:
  WhiteboardImage(const Whiteboard& board, QWidget* parent);

  // The largest whole scale at which the surface fits `available`, and 1
  // when it does not fit at all.
  static int FitScale(QSize available);

  // Sizes the widget to the surface at `scale`.
  void SetScale(int scale);
  int Scale() const { return scale_; }

  // The pen whose size the cursor shows.
  void ShowPen(PenStyle pen);

 signals:
  void MouseDown(Qt::MouseButton button, int x, int y);
  void MouseMove(int x, int y);
  void MouseUp(Qt::MouseButton button, int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QPoint ToSurface(QPointF position) const;
  void UpdateCursor();

  const Whiteboard& board_;
  int scale_ = 1;
  PenStyle pen_ = kPlainPen;
};

}  // namespace yoriba
