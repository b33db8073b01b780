/*
 * Turns exceptions into a modal box; RunGuarded runs a handler and hands what it catches to
 * ShowErrorBox.
 */
#include "ui/error_box.h"

#include <QMessageBox>

#include "ui/error_text.h"
#include "ui/texts.h"

namespace yoriba {

void ShowErrorBox(QWidget* parent, const std::exception& error) {
  const ErrorBoxParts parts = ErrorBoxPartsOf(error);
  QMessageBox box(QMessageBox::Critical, QString::fromUtf8(ui_texts::kWindowCaption), parts.text, QMessageBox::Ok,
                  parent);
  box.setTextFormat(Qt::PlainText);
  // The original message, often the platform's English, waits under 詳細.
  box.setDetailedText(parts.details);
  box.exec();
}

bool RunGuarded(QWidget* parent, const std::function<void()>& handler) {
  try {
    handler();
    // Reached when nothing was thrown. An exception not derived from std::exception is not caught
    // here and travels on to the caller.
    return true;
  } catch (const std::exception& error) {
    ShowErrorBox(parent, error);
    return false;
  }
}

}  // namespace yoriba
