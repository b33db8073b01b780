#pragma once

// Asked when a room's token would name no address, which lets nobody in:
// before the room opens, or once the router of a room opened without one
// gave none. Offers this machine's own addresses, for guests on the same
// network; before opening the person may also go back to the host dialog
// or host without an address (only this machine can join then), once open
// keep the room as it is.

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

  enum class When { kBeforeOpening, kRoomOpen };

  // offered: the addresses to choose from, in their order (the first
  // preselected).
  AddressQuestion(When when, const std::vector<std::string>& offered, QWidget* parent);

  std::string ChosenAddress() const;

  QLabel* Question;
  QComboBox* Addresses;
  QPushButton* UseButton;  // the default
  QPushButton* WithoutButton;  // before opening only
  QPushButton* BackButton;  // also Escape and the title-bar button; once open, keeps the room as it is
};

// The address to host with, the empty text to host without one, or nothing
// to go back to the host dialog (once open: to keep the room as it is).
std::optional<std::string> AskForAddress(AddressQuestion::When when, QWidget* parent,
                                         const std::vector<std::string>& offered);

}  // namespace yoriba
