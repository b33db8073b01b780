#include "ui/host_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "text/convert_error.h"
#include "text/cp932.h"
#include "text/trim.h"
#include "token/ipv6_address.h"
#include "token/port_text.h"
#include "token/token.h"
#include "ui/copy_link_button.h"
#include "ui/dialog_controls.h"
#include "ui/error_box.h"
#include "ui/screen_text.h"
#include "ui/texts.h"

namespace yoriba {

TForm2::TForm2(std::string tokenKey, QWidget* owner)
    : FixedDialog(QString::fromUtf8(ui_texts::kHostDialogCaption), owner),
      tokenKey_(std::move(tokenKey)) {
  // The port field is wide enough for five digits; the address field and
  // the token field give up the room for it and for the copy button.
  Label2 = PlaceLabel(this, 8, 11, ui_texts::kGlobalIpLabel);
  Edit2 = PlaceEdit(this, 72, 8, 145, "");
  Label1 = PlaceLabel(this, 222, 11, ui_texts::kPortLabel);
  Edit1 = PlaceEdit(this, 256, 8, 57, ui_texts::kDefaultPort);
  Label3 = PlaceLabel(this, 8, 43, ui_texts::kTokenLabel);
  Edit3 = PlaceEdit(this, 72, 40, 145, "");
  Edit3->setReadOnly(true);
  Button4 = new CopyLinkButton(this);
  Button4->setGeometry(222, 37, 91, 25);
  Button4->setEnabled(false);
  Button3 = PlaceButton(this, 8, 72, 147, ui_texts::kMakeTokenButton);
  Button1 = PlaceButton(this, 160, 72, 75, ui_texts::kOkButton);
  Button2 = PlaceButton(this, 240, 72, 75, ui_texts::kCancelButton);
  // Rows below the buttons, for the router's port, for TLS, for the web and
  // for joining the room.
  setFixedSize(321, 217);
  CheckBox1 = new QCheckBox(QString::fromUtf8(ui_texts::kOpenRouterPortCheckBox), this);
  CheckBox1->setGeometry(8, 102, 305, 20);
  CheckBox1->setChecked(true);
  CheckBox2 = new QCheckBox(QString::fromUtf8(ui_texts::kTlsCheckBox), this);
  CheckBox2->setGeometry(8, 124, 305, 20);
  CheckBox2->setChecked(true);
  CheckBox3 = new QCheckBox(QString::fromUtf8(ui_texts::kRefusePlainCheckBox), this);
  CheckBox3->setGeometry(8, 146, 305, 20);
  CheckBox3->setChecked(false);
  CheckBox4 = new QCheckBox(QString::fromUtf8(ui_texts::kWebCheckBox), this);
  CheckBox4->setGeometry(8, 168, 305, 20);
  CheckBox4->setChecked(true);
  CheckBox5 = new QCheckBox(QString::fromUtf8(ui_texts::kJoinHostedRoomCheckBox), this);
  CheckBox5->setGeometry(8, 190, 305, 20);
  CheckBox5->setChecked(true);
  // Enter in a text field confirms, as in every desktop dialog.
  Button1->setDefault(true);

  // The reading order: row by row, left to right.
  setTabOrder(Edit2, Edit1);
  setTabOrder(Edit1, Edit3);
  setTabOrder(Edit3, Button4);
  setTabOrder(Button4, Button3);
  setTabOrder(Button3, Button1);
  setTabOrder(Button1, Button2);
  setTabOrder(Button2, CheckBox1);
  setTabOrder(CheckBox1, CheckBox2);
  setTabOrder(CheckBox2, CheckBox3);
  setTabOrder(CheckBox3, CheckBox4);
  setTabOrder(CheckBox4, CheckBox5);

  connect(Button1, &QPushButton::clicked, this, [this] { RunGuarded(this, [this] { Button1Click(); }); });
  connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
  connect(Button3, &QPushButton::clicked, this,
          [this] { RunGuarded(this, [this] { Button3Click(); }); });
  connect(Button4, &QPushButton::clicked, this, &TForm2::Button4Click);
  // Refusing plain guests means nothing in a room without TLS.
  connect(CheckBox2, &QCheckBox::toggled, CheckBox3, &QCheckBox::setEnabled);
  connect(Edit3, &QLineEdit::textChanged, this,
          [this](const QString& token) { Button4->setEnabled(!token.isEmpty()); });
  // A token once made follows the boxes it is made of, so that the link
  // copied is always the room's as set now.
  for (QCheckBox* box : {CheckBox2, CheckBox3}) connect(box, &QCheckBox::toggled, this, &TForm2::FollowBoxes);
  for (QLineEdit* field : {Edit1, Edit2}) connect(field, &QLineEdit::textEdited, this, &TForm2::FollowBoxes);
}

void TForm2::FollowBoxes() {
  if (Edit3->text().isEmpty()) return;
  try {
    Edit3->setText(ScreenText(MakeTokenOfBoxes()));
  } catch (const std::exception&) {
    // Half typed: no token until the boxes make one again.
    Edit3->clear();
  }
}

std::string TForm2::GetGlobalIP() const { return Trim(ProgramText(Edit2->text())); }

void TForm2::CheckGlobalIP() const {
  const std::string address = GetGlobalIP();
  if (HasZoneId(address)) {
    throw EConvertError(ProgramText(QString::fromUtf8(ui_texts::kZoneIdRefused)) + " '" + address + "'");
  }
}

void TForm2::TakeFoundAddress(const std::string& address) {
  if (GetGlobalIP().empty()) Edit2->setText(ScreenText(address));
}

int32_t TForm2::GetPort() const { return PortFromText(ProgramText(Edit1->text())); }

bool TForm2::GetOpenRouterPort() const { return CheckBox1->isChecked(); }

bool TForm2::GetTls() const { return CheckBox2->isChecked(); }

bool TForm2::GetRefusePlain() const { return GetTls() && CheckBox3->isChecked(); }

bool TForm2::GetWeb() const { return CheckBox4->isChecked(); }

bool TForm2::GetJoinHostedRoom() const { return CheckBox5->isChecked(); }

void TForm2::Button1Click() {
  CheckField(Edit2, [this] { CheckGlobalIP(); });
  CheckField(Edit1, [this] { GetPort(); });
  // A room that cannot start fails on its port: taken, or out of reach.
  bool started = true;
  if (start_) CheckField(Edit1, [&] { started = start_(); });
  if (started) done(kOk);
}

void TForm2::Button2Click() { done(kCancel); }

std::string TForm2::MakeTokenOfBoxes() const {
  CheckGlobalIP();
  const std::string address = GetGlobalIP();
  const int32_t port = GetPort();
  return GetTls() && fingerprint_ ? MakeSecureToken(address, port, fingerprint_(), tokenKey_)
                                  : MakeToken(address, port, tokenKey_);
}

void TForm2::Button3Click() {
  Edit3->setText(ScreenText(MakeTokenOfBoxes()));
  // The token is made: Enter now means OK, not another token.
  Button1->setFocus(Qt::OtherFocusReason);
}

void TForm2::Button4Click() { Button4->Copy(ProgramText(Edit3->text())); }

}  // namespace yoriba
