#pragma once

// Controls placed at fixed positions, as the dialogs lay them out.

class QLabel;
class QLineEdit;
class QPushButton;
class QString;
class QWidget;

namespace yoriba {

QLabel* PlaceLabel(QWidget* parent, int left, int top, const char* caption);
QLineEdit* PlaceEdit(QWidget* parent, int left, int top, int width, const char* text);
QPushButton* PlaceButton(QWidget* parent, int left, int top, int width, const char* caption);

}  // namespace yoriba
