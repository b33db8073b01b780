#pragma once

// Controls placed at fixed positions, as the dialogs lay them out, and the
// check that points a person at the field at fault.

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QString;
class QWidget;

namespace yoriba {

QLabel* PlaceLabel(QWidget* parent, int left, int top, const char* caption);
QLineEdit* PlaceEdit(QWidget* parent, int left, int top, int width, const char* text);
QPushButton* PlaceButton(QWidget* parent, int left, int top, int width, const char* caption);

// Runs step; when it throws, field takes the focus with its text selected,
// so that once the error is read the text can be put right, and the error
// goes on to the caller.
void CheckField(QLineEdit* field, const std::function<void()>& step);

}  // namespace yoriba
