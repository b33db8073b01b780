/*
 * Shows the room's guests in a table and removes one after a question. While the dialog is
 * visible, a timer calls Refresh, which compares the host's current list with shown_ and rebuilds
 * the rows when they differ. The dialog's buttons and the context menu's actions both go through
 * KickAsking and BanAsking, which look the guest up again by id, so a stale row or menu does no
 * harm beyond doing nothing.
 */
#include "ui/guest_list_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "host/ban_range.h"
#include "ui/screen_text.h"
#include "ui/texts.h"

namespace yoriba {
namespace {

constexpr int kRefreshIntervalMs = 250;
constexpr int kIdRole = Qt::UserRole;

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

// Asked before a guest is removed. Kick: %1 its name, %2 its address; ban:
// %1 the address, %2 the names of every listed guest there.
constexpr const char* kKickQuestion = "%1 (%2) をｷｯｸしますか？";
constexpr const char* kBanQuestion = "%1 をｱｸｾｽ禁止にしますか？ このｱﾄﾞﾚｽから入っている人はみんな切られます: %2";
// Added when the host window's own guest is there too; %1 its name.
constexpr const char* kBanSparesOwn = "（ｼﾞｻｸｼﾞｴﾝの %1 は切られません）";
// After the address of the host window's own guest in the list.
constexpr const char* kOwnGuestMark = "（ｼﾞｻｸｼﾞｴﾝ）";

// The listed guests that a ban of guest's address reaches: those of its
// IPv4 address, or of its IPv6 /64.
std::vector<RoomHost::Guest> SharingAddress(const std::vector<RoomHost::Guest>& guests, const RoomHost::Guest& guest) {
  // An address that does not parse gives no range, and then the guest is matched by its id alone.
  const std::optional<BanRange> range = BanRange::Parse(guest.address);
  std::vector<RoomHost::Guest> sharing;
  for (const RoomHost::Guest& other : guests) {
    // The test of range matters: two empty optionals compare equal, so without it all guests with
    // unparsable addresses would count as sharing one.
    if (other.id == guest.id || (range && BanRange::Parse(other.address) == range)) sharing.push_back(other);
  }
  return sharing;
}

// The listed guest id, unless it is the host window's own.
std::optional<RoomHost::Guest> Removable(const RoomHost& host, uint64_t id) {
  // Reads the host's list anew; a guest who has left since the row or menu was made is not found,
  // and the callers then return without asking.
  for (const RoomHost::Guest& guest : host.Guests()) {
    if (guest.id == id) return guest.own ? std::nullopt : std::optional(guest);
  }
  return std::nullopt;
}

}  // namespace

void KickAsking(RoomHost& host, uint64_t id, const RemovalQuestion& ask) {
  const std::optional<RoomHost::Guest> guest = Removable(host, id);
  if (!guest) return;
  // The two-argument arg fills both places in one pass, so a guest named "%2" is shown as such and
  // does not swallow the address.
  if (ask(Text(kKickQuestion).arg(ChatText(guest->name), QString::fromStdString(guest->address)))) {
    host.Kick(id);
  }
}

void BanAsking(RoomHost& host, uint64_t id, const RemovalQuestion& ask) {
  const std::optional<RoomHost::Guest> guest = Removable(host, id);
  if (!guest) return;
  QStringList names;
  QString spared;
  // Splits the guests reached into those the ban cuts off and the window's own guest, which is
  // named in a separate note.
  for (const RoomHost::Guest& reached : SharingAddress(host.Guests(), *guest)) {
    if (reached.own) {
      spared = Text(kBanSparesOwn).arg(ChatText(reached.name));
    } else {
      names << ChatText(reached.name);
    }
  }
  if (ask(Text(kBanQuestion).arg(QString::fromStdString(guest->address), names.join(QStringLiteral("、"))) +
          spared)) {
    host.Ban(id);
  }
}

GuestListDialog::GuestListDialog(RoomHost& host, RemovalQuestion ask, QWidget* parent)
    : QDialog(parent), host_(host), ask_(std::move(ask)) {
  setWindowTitle(Text(ui_texts::kGuestListCaption));
  GuestView = new QTreeWidget(this);
  GuestView->setColumnCount(3);
  GuestView->setHeaderLabels({Text(ui_texts::kGuestNameColumn), Text(ui_texts::kGuestAddressColumn),
                              Text(ui_texts::kGuestEncryptedColumn)});
  GuestView->setRootIsDecorated(false);
  GuestView->setSelectionMode(QAbstractItemView::SingleSelection);
  GuestView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  KickButton = new QPushButton(Text(ui_texts::kKickButton), this);
  BanButton = new QPushButton(Text(ui_texts::kBanButton), this);
  CloseButton = new QPushButton(Text(ui_texts::kCloseButton), this);
  // In a QDialog push buttons are auto-default, so Enter could otherwise press the kick button.
  for (QPushButton* button : {KickButton, BanButton, CloseButton}) button->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(KickButton);
  buttons->addWidget(BanButton);
  buttons->addStretch(1);
  buttons->addWidget(CloseButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(GuestView, 1);
  layout->addLayout(buttons);
  resize(360, 240);

  refreshTimer_ = new QTimer(this);
  refreshTimer_->setInterval(kRefreshIntervalMs);
  connect(refreshTimer_, &QTimer::timeout, this, &GuestListDialog::Refresh);
  connect(GuestView, &QTreeWidget::itemSelectionChanged, this, &GuestListDialog::EnableButtons);
  connect(KickButton, &QPushButton::clicked, this, [this] {
    if (const std::optional<uint64_t> id = SelectedGuest()) KickAsking(host_, *id, ask_);
    // Runs whatever the answer was, so a removal already in the host's list shows without waiting
    // for the timer.
    Refresh();
  });
  connect(BanButton, &QPushButton::clicked, this, [this] {
    if (const std::optional<uint64_t> id = SelectedGuest()) BanAsking(host_, *id, ask_);
    Refresh();
  });
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
  // Nothing is selected yet, so both removal buttons start disabled.
  EnableButtons();
}

void GuestListDialog::Refresh() {
  std::vector<RoomHost::Guest> guests = host_.Guests();
  // Rebuilding on each tick, four times a second, would disturb the selection and scrolling for
  // nothing.
  if (guests == shown_) return;
  // Must be read before clear(), which deletes the items holding the ids.
  const std::optional<uint64_t> selected = SelectedGuest();
  GuestView->clear();
  for (const RoomHost::Guest& guest : guests) {
    QString address = QString::fromStdString(guest.address);
    if (guest.web) address += Text(ui_texts::kGuestFromBrowser);
    if (guest.own) address += Text(kOwnGuestMark);
    auto* item = new QTreeWidgetItem(GuestView, {ChatText(guest.name), address,
                                                 guest.encrypted ? Text(ui_texts::kGuestEncrypted) : QString()});
    // The id travels with the row because names and addresses can repeat among guests.
    item->setData(0, kIdRole, QVariant::fromValue<qulonglong>(guest.id));
    // With no selection the empty optional equals no id, so no row is selected.
    if (selected == guest.id) item->setSelected(true);
  }
  shown_ = std::move(guests);
  // Selecting a row above has already triggered EnableButtons, but against the old shown_. This
  // second call, after the assignment, judges the selection by the new list.
  EnableButtons();
}

void GuestListDialog::showEvent(QShowEvent* event) {
  // Fills the list before it appears; the first tick comes only 250 ms later.
  Refresh();
  refreshTimer_->start();
  QDialog::showEvent(event);
}

void GuestListDialog::hideEvent(QHideEvent* event) {
  // A hidden dialog stops polling the host; showEvent catches up on what changed.
  refreshTimer_->stop();
  QDialog::hideEvent(event);
}

std::optional<uint64_t> GuestListDialog::SelectedGuest() const {
  const QList<QTreeWidgetItem*> selected = GuestView->selectedItems();
  if (selected.isEmpty()) return std::nullopt;
  return selected.front()->data(0, kIdRole).toULongLong();
}

bool GuestListDialog::SelectedIsOwn() const {
  const std::optional<uint64_t> selected = SelectedGuest();
  // Searches shown_ rather than asking the host, so the answer fits the rows on screen. Without a
  // selection no id matches and the result is false.
  return std::any_of(shown_.begin(), shown_.end(),
                     [&selected](const RoomHost::Guest& guest) { return guest.id == selected && guest.own; });
}

// The host window's own guest offers no way to remove it.
void GuestListDialog::EnableButtons() {
  const bool removable = SelectedGuest().has_value() && !SelectedIsOwn();
  KickButton->setEnabled(removable);
  BanButton->setEnabled(removable);
}

// The lambdas hold host by reference and ask by copy: host must outlive the menu, while the
// caller's ask need not. With the menu as context, the connections end when it is destroyed.
void AddGuestRemovalActions(QMenu& menu, RoomHost& host, uint64_t id, const RemovalQuestion& ask) {
  if (!Removable(host, id)) return;
  QObject::connect(menu.addAction(Text(ui_texts::kKickButton)), &QAction::triggered, &menu,
                   [&host, id, ask] { KickAsking(host, id, ask); });
  QObject::connect(menu.addAction(Text(ui_texts::kBanButton)), &QAction::triggered, &menu,
                   [&host, id, ask] { BanAsking(host, id, ask); });
}

}  // namespace yoriba
