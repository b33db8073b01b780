#pragma once

// The host's own list of the room's guests, whether or not this window has
// joined its room: each guest's listed name and its own address, and the
// two ways of removing one, each asked first: "ｷｯｸ" (told so, its
// connection ends) and "ｱｸｾｽ禁止" (the same, and its address, for an IPv6
// guest its /64, refused while the room is open). The host window's own
// guest is marked and offers neither: a ban of its address spares it. Not
// modal: the room goes on while it is open. It follows arrivals and
// departures by reading the host's list a few times a second while shown,
// keeping the selected guest selected.

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "host/room_host.h"

class QMenu;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace yoriba {

// Asks the user a question; true only for OK.
using RemovalQuestion = std::function<bool(const QString& question)>;

class GuestListDialog : public QDialog {
  Q_OBJECT

 public:
  GuestListDialog(RoomHost& host, RemovalQuestion ask, QWidget* parent);

  // Reads the host's list now.
  void Refresh();

  QTreeWidget* GuestView;
  QPushButton* KickButton;
  QPushButton* BanButton;
  QPushButton* CloseButton;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  std::optional<uint64_t> SelectedGuest() const;
  bool SelectedIsOwn() const;
  void EnableButtons();

  RoomHost& host_;
  const RemovalQuestion ask_;
  std::vector<RoomHost::Guest> shown_;
  QTimer* refreshTimer_;
};

// Adds "ｷｯｸ" and "ｱｸｾｽ禁止" for the guest id to menu; each asks first.
// Never for the host window's own guest.
void AddGuestRemovalActions(QMenu& menu, RoomHost& host, uint64_t id, const RemovalQuestion& ask);

// Kicks the guest id once ask says OK to a question that names it; never
// asks about the host window's own guest.
void KickAsking(RoomHost& host, uint64_t id, const RemovalQuestion& ask);
// Bans the guest id's address once ask says OK to a question that names
// every listed guest a ban of that address ends, and the host window's own
// guest there as spared.
void BanAsking(RoomHost& host, uint64_t id, const RemovalQuestion& ask);

}  // namespace yoriba
