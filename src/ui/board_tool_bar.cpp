/*
 * Builds the swatch and width buttons from the pen tables and reports clicks as signals, without
 * changing the pen itself. The owner is expected to answer a signal by calling ShowPen, which sets
 * the check marks and the preview. shown_ remembers that pen as the starting colour for the
 * chooser.
 */
#include "ui/board_tool_bar.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <algorithm>

namespace yoriba {
namespace {

// Names of kPenColours, in its order.
constexpr const char* kColourNames[] = {"黒", "消しゴム（白）", "赤", "青", "緑", "黄", "橙", "紫"};
// In pixels; DiscIcon keeps discs at least 2 below it, so the grey square stays visible around
// them.
constexpr int kIconSide = 20;

QColor ColourOf(uint32_t colour) { return QColor::fromRgb(0xFF000000 | colour); }

// A disc of the colour, `diameter` pixels across (at most the icon), on a
// light grey square so that white shows.
QPixmap DiscIcon(uint32_t colour, int diameter) {
  QPixmap pixmap(kIconSide, kIconSide);
  pixmap.fill(QColor(0xDD, 0xDD, 0xDD));
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0x66, 0x66, 0x66), 1));
  painter.setBrush(ColourOf(colour));
  // A pen of width 12 arrives as 13 and is drawn at (20 - 13) / 2 = 3.5 from the edges; anything
  // above 18 is drawn as 18.
  const double side = std::clamp(diameter, 2, kIconSide - 2);
  painter.drawEllipse(QRectF((kIconSide - side) / 2, (kIconSide - side) / 2, side, side));
  return pixmap;
}

QToolButton* ToolButton(QWidget* parent, const QPixmap& icon, const QString& tip) {
  auto* button = new QToolButton(parent);
  button->setIcon(icon);
  button->setIconSize(QSize(kIconSide, kIconSide));
  button->setToolTip(tip);
  button->setCheckable(true);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::TabFocus);
  return button;
}

}  // namespace

BoardToolBar::BoardToolBar(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->setSpacing(2);
  for (size_t i = 0; i < kPenColours.size(); ++i) {
    const uint32_t colour = kPenColours[i];
    // The name is looked up by the colour's index, so both tables must change together. The number
    // in the tip is i + 1, the key that picks the colour.
    ColourButtons[i] = ToolButton(this, DiscIcon(colour, kIconSide - 4),
                                  QStringLiteral("%1 (%2)").arg(QString::fromUtf8(kColourNames[i])).arg(i + 1));
    // Listens to clicked, which setChecked does not emit, so ShowPen cannot set off another
    // signal. A click on a checked button unchecks it, and the ShowPen that follows marks it
    // again.
    connect(ColourButtons[i], &QToolButton::clicked, this, [this, colour] { emit ColourChosen(colour); });
    layout->addWidget(ColourButtons[i]);
  }
  ChooseColourButton = new QToolButton(this);
  ChooseColourButton->setText(QStringLiteral("…"));
  ChooseColourButton->setToolTip(QString::fromUtf8("ほかの色…"));
  ChooseColourButton->setAutoRaise(true);
  ChooseColourButton->setFocusPolicy(Qt::TabFocus);
  connect(ChooseColourButton, &QToolButton::clicked, this, [this] { ChooseColour(); });
  layout->addWidget(ChooseColourButton);
  layout->addSpacing(12);

  for (size_t i = 0; i < kPenWidths.size(); ++i) {
    const int32_t width = kPenWidths[i];
    WidthButtons[i] = ToolButton(this, DiscIcon(0x000000, width + 1),
                                 QString::fromUtf8("太さ %1 ([ ])").arg(width));
    connect(WidthButtons[i], &QToolButton::clicked, this, [this, width] { emit WidthChosen(width); });
    layout->addWidget(WidthButtons[i]);
  }
  layout->addSpacing(12);
  CurrentPen = new QLabel(this);
  layout->addWidget(CurrentPen);
  layout->addStretch(1);
  // Comes last because ShowPen touches every swatch, every width button and CurrentPen.
  ShowPen(kPlainPen);
}

void BoardToolBar::ShowPen(PenStyle pen) {
  shown_ = pen;
  // A colour from the chooser that is not in the table leaves all swatches unchecked; only the
  // preview then shows it.
  for (size_t i = 0; i < kPenColours.size(); ++i) ColourButtons[i]->setChecked(kPenColours[i] == pen.colour);
  for (size_t i = 0; i < kPenWidths.size(); ++i) WidthButtons[i]->setChecked(kPenWidths[i] == pen.width);
  CurrentPen->setPixmap(DiscIcon(pen.colour, pen.width + 1));
  // The colour is padded to six hex digits, so 0x0000FF reads "#0000FF"; toUpper turns the digits
  // a to f into capitals.
  CurrentPen->setToolTip(QString::fromUtf8("いまのペン: #%1, 太さ %2")
                             .arg(pen.colour, 6, 16, QLatin1Char('0'))
                             .arg(pen.width)
                             .toUpper());
}

void BoardToolBar::ChooseColour() {
  const QColor chosen = QColorDialog::getColor(ColourOf(shown_.colour), this, QString::fromUtf8("ペンの色"));
  // Cancelling gives an invalid colour and sends nothing, so the pen stays. The mask drops the
  // alpha byte: 0xFFFF8000 becomes 0xFF8000, the form the pen tables use.
  if (chosen.isValid()) emit ColourChosen(chosen.rgb() & 0xFFFFFF);
}

}  // namespace yoriba
