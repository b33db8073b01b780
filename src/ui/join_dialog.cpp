/*
 * Builds the join dialog and turns its three buttons into results for whoever opened it. OK runs
 * the installed join first and closes only if nothing is thrown; Cancel and the own-room button
 * close at once. The fields keep their text after closing, so the caller can still read the
 * nickname then.
 */
#include "ui/join_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "text/trim.h"
#include "ui/dialog_controls.h"
#include "ui/error_box.h"
#include "ui/screen_text.h"
#include "ui/texts.h"

namespace yoriba {

TForm3::TForm3(QWidget* owner) : FixedDialog(QString::fromUtf8(ui_texts::kJoinDialogCaption), owner) {
  Label1 = PlaceLabel(this, 8, 11, ui_texts::kNicknameLabel);
  Edit1 = PlaceEdit(this, 72, 8, 241, ui_texts::kDefaultNicknameField);
  Label2 = PlaceLabel(this, 8, 43, ui_texts::kTokenLabel);
  Edit2 = PlaceEdit(this, 72, 40, 241, "");
  Button3 = PlaceButton(this, 8, 72, 147, ui_texts::kJoinOwnRoomButton);
  Button1 = PlaceButton(this, 160, 72, 75, ui_texts::kOkButton);
  Button2 = PlaceButton(this, 240, 72, 75, ui_texts::kCancelButton);
  // Enter in a text field confirms, as in every desktop dialog.
  Button1->setDefault(true);

  // The reading order: row by row, left to right.
  setTabOrder(Edit1, Edit2);
  setTabOrder(Edit2, Button3);
  setTabOrder(Button3, Button1);
  setTabOrder(Button1, Button2);

  // Only OK runs code that may throw, the join, so only it is guarded.
  connect(Button1, &QPushButton::clicked, this, [this] { RunGuarded(this, [this] { Button1Click(); }); });
  connect(Button2, &QPushButton::clicked, this, &TForm3::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm3::Button3Click);
}

std::string TForm3::GetNickname() const { return Trim(ProgramText(Edit1->text())); }

std::string TForm3::GetToken() const { return Trim(ProgramText(Edit2->text())); }

void TForm3::SetToken(const std::string& token) { Edit2->setText(ScreenText(token)); }

void TForm3::showEvent(QShowEvent* event) {
  FixedDialog::showEvent(event);
  // Typing replaces the offered nickname instead of running on after it.
  Edit1->setFocus(Qt::OtherFocusReason);
  Edit1->selectAll();
}

void TForm3::Button1Click() {
  // A throw leaves before done, so the dialog stays open; with no join installed, OK just closes.
  if (join_) CheckField(Edit2, join_);
  done(kOk);
}

void TForm3::Button2Click() { done(kCancel); }

// The join is left to the caller, which acts on kYes only while it hosts a room.
void TForm3::Button3Click() { done(kYes); }

}  // namespace yoriba
