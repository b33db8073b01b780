/*
 * Joins the tool bar, the scrolled board image and the whiteboard's pen. Tool bar signals and key
 * presses on the image both end in SetPen, which updates the model and both views together. An
 * event filter on the image catches the pen keys, and one on the scroll area rescales the image on
 * a resize.
 */
#include "ui/board_page.h"

#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/board_tool_bar.h"
#include "ui/texts.h"
#include "ui/whiteboard_image.h"
#include "whiteboard/pen_choices.h"
#include "whiteboard/whiteboard.h"

namespace yoriba {

BoardPage::BoardPage(Whiteboard& board, QWidget* parent) : QWidget(parent), board_(board) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Banner = new QLabel(QString::fromUtf8(ui_texts::kOfflineBoardBanner), this);
  Banner->setWordWrap(true);
  Banner->setMargin(4);
  Banner->setAutoFillBackground(true);
  QPalette bannerColours = Banner->palette();
  bannerColours.setColor(QPalette::Window, QColor(255, 244, 200));
  bannerColours.setColor(QPalette::WindowText, Qt::black);
  Banner->setPalette(bannerColours);
  ToolBar = new BoardToolBar(this);
  Scroll = new QScrollArea(this);
  Scroll->setFrameShape(QFrame::NoFrame);
  Scroll->setAlignment(Qt::AlignCenter);
  Image = new WhiteboardImage(board, Scroll);
  Scroll->setWidget(Image);
  layout->addWidget(Banner);
  layout->addWidget(ToolBar);
  layout->addWidget(Scroll, 1);
  // Installed once Image and Scroll are both set, since eventFilter uses them.
  Image->installEventFilter(this);
  Scroll->installEventFilter(this);
  // Each handler replaces one half of the pen and reads the other from the board at the time of
  // the click, so a new colour keeps the current width and the other way round.
  connect(ToolBar, &BoardToolBar::ColourChosen, this,
          [this](uint32_t colour) { SetPen({colour, board_.Pen().width}); });
  connect(ToolBar, &BoardToolBar::WidthChosen, this,
          [this](int32_t width) { SetPen({board_.Pen().colour, width}); });
  // Brings the tool bar and the image into line with the pen the board already has.
  SetPen(board_.Pen());
}

void BoardPage::SetPen(PenStyle pen) {
  board_.SetPen(pen);
  ToolBar->ShowPen(pen);
  Image->ShowPen(pen);
}

void BoardPage::ShowJoined(bool joined) { Banner->setVisible(!joined); }

bool BoardPage::eventFilter(QObject* watched, QEvent* event) {
  // The scroll area's own size, not its viewport's, which scroll bars
  // shrink: a board that fits needs none.
  if (watched == Scroll && event->type() == QEvent::Resize) {
    Image->SetScale(WhiteboardImage::FitScale(Scroll->size()));
  }
  // A resize also goes on to the base class here, so the scroll area still handles it itself.
  if (watched != Image || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  // Shortcuts with Ctrl or Alt belong to the window.
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
  const QString text = key->text();
  // Keys such as the arrows carry no text, and the limit of 0x7F keeps the cast to char below from
  // changing the character.
  if (text.size() != 1 || text[0].unicode() > 0x7F) return false;
  const std::optional<PenStyle> pen = PenAfterKey(static_cast<char>(text[0].unicode()), board_.Pen());
  // False passes the key on to the image; true, after a pen change, ends its handling here.
  if (!pen) return false;
  SetPen(*pen);
  return true;
}

}  // namespace yoriba
