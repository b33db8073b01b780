#pragma once

// The pens above the whiteboard: eight colour swatches (the white one is the
// eraser), a button that opens the colour chooser, the widths 1, 3, 6 and 12,
// and the current pen. The buttons take no focus on a click, so the board
// keeps the pen keys while the pen is changed with the mouse.

#include <QWidget>
#include <array>
#include <cstdint>

#include "whiteboard/pen_choices.h"
#include "whiteboard/pen_style.h"

class QLabel;
class QToolButton;

namespace yoriba {

class BoardToolBar : public QWidget {
  Q_OBJECT

 public:
  explicit BoardToolBar(QWidget* parent);

  // Marks the pen's colour and width (when listed) and shows the pen.
  void ShowPen(PenStyle pen);

  std::array<QToolButton*, kPenColours.size()> ColourButtons{};
  QToolButton* ChooseColourButton = nullptr;
  std::array<QToolButton*, kPenWidths.size()> WidthButtons{};
  QLabel* CurrentPen = nullptr;

 signals:
  void ColourChosen(uint32_t colour);
  void WidthChosen(int32_t width);

 private:
  void ChooseColour();

  PenStyle shown_ = kPlainPen;
};

}  // namespace yoriba
