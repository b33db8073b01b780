/*
 * Draws a padlock in code and shows it beside a caption; the widget starts hidden, and the
 * fingerprint passed to ShowHostKey decides whether it is seen.
 */
#include "ui/encryption_lock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include "ui/texts.h"

namespace yoriba {
namespace {

// A padlock drawn at the label's size: no font here has the emoji.
QPixmap LockPixmap(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor colour(40, 120, 40);
  // The shape is laid out on a 12 by 12 grid, so a size of 24 makes one unit 2 pixels.
  const qreal unit = size / 12.0;
  painter.setPen(QPen(colour, 1.6 * unit));
  // Qt counts angles in sixteenths of a degree, so this is the upper half of the ellipse, ending
  // at height 5 where the two legs begin.
  painter.drawArc(QRectF(3 * unit, 1 * unit, 6 * unit, 8 * unit), 0, 180 * 16);
  painter.drawLine(QPointF(3 * unit, 5 * unit), QPointF(3 * unit, 6 * unit));
  painter.drawLine(QPointF(9 * unit, 5 * unit), QPointF(9 * unit, 6 * unit));
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  painter.drawRoundedRect(QRectF(1.5 * unit, 5.5 * unit, 9 * unit, 6.5 * unit), unit, unit);
  return pixmap;
}

}  // namespace

EncryptionLock::EncryptionLock(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 0, 4, 0);
  layout->setSpacing(2);
  Icon = new QLabel(this);
  Label = new QLabel(QString::fromUtf8(ui_texts::kEncryptedLabel), this);
  // The label must exist by now: its font height sets the icon's size.
  Icon->setPixmap(LockPixmap(Label->fontMetrics().height()));
  layout->addWidget(Icon);
  layout->addWidget(Label);
  hide();
}

void EncryptionLock::ShowHostKey(const std::string& fingerprint) {
  setToolTip(QString::fromUtf8(ui_texts::kEncryptedToolTip).arg(QString::fromStdString(fingerprint)));
  setVisible(!fingerprint.empty());
}

}  // namespace yoriba
