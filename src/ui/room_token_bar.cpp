/*
 * Sets a label, a read-only field and two copy buttons in a row. The link button takes its token
 * from the field itself, while the web button takes its text from webAddress_, which
 * ShowWebAddress sets together with the button's visibility.
 */
#include "ui/room_token_bar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/copy_link_button.h"
#include "ui/screen_text.h"
#include "ui/texts.h"

namespace yoriba {

RoomTokenBar::RoomTokenBar(QWidget* parent) : QWidget(parent) {
  Label = new QLabel(QString::fromUtf8(ui_texts::kRoomTokenLabel), this);
  TokenField = new QLineEdit(this);
  TokenField->setReadOnly(true);
  CopyButton = new CopyLinkButton(this);
  CopyButton->setAutoDefault(false);
  // Token() runs at the click, so the button copies whatever token the field holds by then.
  connect(CopyButton, &QPushButton::clicked, this, [this] { CopyButton->Copy(Token()); });
  WebButton = new QPushButton(QString::fromUtf8(ui_texts::kCopyWebAddressButton), this);
  WebButton->setAutoDefault(false);
  WebButton->hide();
  connect(WebButton, &QPushButton::clicked, this,
          [this] { QGuiApplication::clipboard()->setText(QString::fromStdString(webAddress_)); });

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 0, 4, 0);
  layout->addWidget(Label);
  layout->addWidget(TokenField, 1);
  layout->addWidget(CopyButton);
  layout->addWidget(WebButton);
}

void RoomTokenBar::ShowWebAddress(const std::string& address) {
  webAddress_ = address;
  WebButton->setVisible(!address.empty());
}

void RoomTokenBar::ShowToken(const std::string& token) {
  TokenField->setText(ScreenText(token));
  // Setting the text leaves the cursor at its end, which would scroll a long token to its tail.
  TokenField->setCursorPosition(0);
}

// The field is the token's only store here, so it is converted back to Shift-JIS.
std::string RoomTokenBar::Token() const { return ProgramText(TokenField->text()); }

}  // namespace yoriba
