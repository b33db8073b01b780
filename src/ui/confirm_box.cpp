/*
 * Puts a question in a message box with two custom buttons, waits for the answer and reports it as
 * a bool.
 */
#include "ui/confirm_box.h"

#include <QMessageBox>
#include <QPushButton>

#include "ui/texts.h"

namespace yoriba {

bool AskConfirmation(const QString& question) {
  // No parent: the box centres itself on the screen.
  QMessageBox box(QMessageBox::Question, QString::fromUtf8(ui_texts::kConfirmCaption), question);
  // Otherwise Qt guesses the format, and tag-like text in the question would be rendered as
  // markup.
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  QPushButton* ok = box.addButton(QString::fromUtf8(ui_texts::kConfirmOk), QMessageBox::AcceptRole);
  QPushButton* cancel =
      box.addButton(QString::fromUtf8(ui_texts::kConfirmCancel), QMessageBox::RejectRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(cancel);
  box.exec();
  return box.clickedButton() == ok;
}

}  // namespace yoriba
