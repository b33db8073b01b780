#pragma once

// The WhiteBoard page: the pens' tool bar above the board. The board grows
// in whole steps as the page does, centred; a page too small for it at 1x
// scrolls. The page keeps the whiteboard's pen and what the tool
// bar and the cursor show in step; the keys 1 to 8, "[", "]" and E change
// the pen while the board has the focus. Outside a room a banner above the
// board says that drawing stays on this screen.

#include <QWidget>

class QLabel;
class QScrollArea;

#include "whiteboard/pen_style.h"

namespace yoriba {

class BoardToolBar;
class Whiteboard;
class WhiteboardImage;

class BoardPage : public QWidget {
  Q_OBJECT

 public:
  BoardPage(Whiteboard& board, QWidget* parent);

  void SetPen(PenStyle pen);
  // Shows the banner while not in a room.
  void ShowJoined(bool joined);

  QLabel* Banner;
  BoardToolBar* ToolBar;
  QScrollArea* Scroll;
  WhiteboardImage* Image;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Whiteboard& board_;
};

}  // namespace yoriba
