#pragma once

// The whiteboard on screen: shows the surface 1:1 at a fixed 640 x 480 and
// reports the pointer in surface coordinates. Moves are reported without a
// button held too, since a stroke whose release was lost goes on drawing.
// While a button is held the widget keeps the pointer, so moves and the
// release outside it still arrive, with coordinates beyond its edges.

#include <QWidget>

namespace yoriba {

class Whiteboard;

class WhiteboardImage : public QWidget {
  Q_OBJECT

 public:
  WhiteboardImage(const Whiteboard& board, QWidget* parent);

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
  const Whiteboard& board_;
};

}  // namespace yoriba
