#pragma once

// Asked before a room is hosted with no address for its token: a token
// without one lets nobody in. Offers this machine's own addresses, for
// guests on the same network; the person may also go back to the host
// dialog or host without an address (only this machine can join then).

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace yoriba {

class AddressQuestion : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kBack = 0;
  static constexpr int kUseAddress = 1;
  static constexpr int kWithoutAddress = 2;

  // offered: the addresses to choose from, in their order (the first
  // preselected).
  AddressQuestion(const std::vector<std::string>& offered, QWidget* parent);

  std::string ChosenAddress() const;

  QLabel* Question;
  QComboBox* Addresses;
  QPushButton* UseButton;  // the default
  QPushButton* WithoutButton;
  QPushButton* BackButton;  // also Escape and the title-bar button
};

// The address to host with, the empty text to host without one, or nothing
// to go back to the host dialog.
std::optional<std::string> AskForAddress(QWidget* parent, const std::vector<std::string>& offered);

}  // namespace yoriba
