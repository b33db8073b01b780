/*
 * Builds labels, edits and buttons from UTF-8 text at pixel positions, each owned by its parent
 * widget, and wraps a validation step so that a failure marks the field concerned.
 */
#include "ui/dialog_controls.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace yoriba {

QLabel* PlaceLabel(QWidget* parent, int left, int top, const char* caption) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  label->move(left, top);
  label->adjustSize();  // a label takes the size of its text
  return label;
}

QLineEdit* PlaceEdit(QWidget* parent, int left, int top, int width, const char* text) {
  auto* edit = new QLineEdit(QString::fromUtf8(text), parent);
  edit->setGeometry(left, top, width, 20);
  return edit;
}

QPushButton* PlaceButton(QWidget* parent, int left, int top, int width, const char* caption) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setGeometry(left, top, width, 25);
  return button;
}

void CheckField(QLineEdit* field, const std::function<void()>& step) {
  try {
    step();
  } catch (...) {
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    // Rethrows the same exception object, so that an outer handler still sees its real type.
    throw;
  }
}

}  // namespace yoriba
