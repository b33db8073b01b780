/*
 * Asks which address a token should name and turns the button pressed into a three-way answer.
 * Each button ends the dialog with its own result code, which AskForAddress maps to an address, an
 * empty string or no value. The moment of asking changes the wording and whether hosting without
 * an address is offered.
 */
#include "ui/address_question.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/texts.h"

namespace yoriba {

AddressQuestion::AddressQuestion(When when, const std::vector<std::string>& offered, QWidget* parent)
    : QDialog(parent) {
  const bool open = when == When::kRoomOpen;
  setWindowTitle(QString::fromUtf8(ui_texts::kNoAddressCaption));
  Question = new QLabel(QString::fromUtf8(open ? ui_texts::kNoAddressOpenQuestion : ui_texts::kNoAddressQuestion), this);
  Question->setWordWrap(true);
  Addresses = new QComboBox(this);
  for (const std::string& address : offered) Addresses->addItem(QString::fromStdString(address));
  UseButton = new QPushButton(QString::fromUtf8(open ? ui_texts::kUseAddressOpenButton : ui_texts::kUseAddressButton), this);
  WithoutButton = new QPushButton(QString::fromUtf8(ui_texts::kNoAddressButton), this);
  // Hidden rather than left out, so the pointer stays valid in both cases.
  WithoutButton->setVisible(!open);
  BackButton = new QPushButton(QString::fromUtf8(open ? ui_texts::kKeepNoAddressButton : ui_texts::kBackButton), this);
  UseButton->setDefault(true);
  // With nothing offered the box is empty, and its empty text would read as the choice to host
  // without an address.
  UseButton->setEnabled(!offered.empty());

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(UseButton);
  buttons->addWidget(WithoutButton);
  buttons->addWidget(BackButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Question);
  layout->addWidget(Addresses);
  layout->addLayout(buttons);
  setMinimumWidth(420);

  connect(UseButton, &QPushButton::clicked, this, [this] { done(kUseAddress); });
  connect(WithoutButton, &QPushButton::clicked, this, [this] { done(kWithoutAddress); });
  // kBack is 0, the same value as QDialog::Rejected, so Escape and the title-bar button end in the
  // same result as this one.
  connect(BackButton, &QPushButton::clicked, this, [this] { done(kBack); });
}

std::string AddressQuestion::ChosenAddress() const { return Addresses->currentText().toStdString(); }

std::optional<std::string> AskForAddress(AddressQuestion::When when, QWidget* parent,
                                         const std::vector<std::string>& offered) {
  AddressQuestion question(when, offered, parent);
  switch (question.exec()) {
    case AddressQuestion::kUseAddress:
      return question.ChosenAddress();
    case AddressQuestion::kWithoutAddress:
      // An empty string is an answer, unlike nullopt: callers must test has_value() before looking
      // at the text.
      return std::string();
    default:
      return std::nullopt;
  }
}

}  // namespace yoriba
