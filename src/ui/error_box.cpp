#include "ui/error_box.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <exception>

#include "text/cp932.h"
#include "ui/error_text.h"

namespace yoriba {

void ShowErrorBox(QWidget* parent, std::string_view message) {
  QMessageBox box(QMessageBox::Critical,
                  ApplicationTitle(QCoreApplication::applicationFilePath()),
                  QString::fromStdString(Cp932ToUtf8(ErrorBoxMessage(message))),
                  QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

bool RunGuarded(QWidget* parent, const std::function<void()>& handler) {
  try {
    handler();
    return true;
  } catch (const std::exception& error) {
    ShowErrorBox(parent, error.what());
    return false;
  }
}

}  // namespace yoriba
