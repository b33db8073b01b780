#include "ui/guest_list_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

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

// The listed guests that a ban of guest's address ends: those of its IPv4
// address, or of its IPv6 /64.
std::vector<RoomHost::Guest> SharingAddress(const std::vector<RoomHost::Guest>& guests, const RoomHost::Guest& guest) {
  const std::optional<BanRange> range = BanRange::Parse(guest.address);
  std::vector<RoomHost::Guest> sharing;
  for (const RoomHost::Guest& other : guests) {
    if (other.id == guest.id || (range && BanRange::Parse(other.address) == range)) sharing.push_back(other);
  }
  return sharing;
}

std::optional<RoomHost::Guest> Listed(const RoomHost& host, uint64_t id) {
  for (const RoomHost::Guest& guest : host.Guests()) {
    if (guest.id == id) return guest;
  }
  return std::nullopt;
}

}  // namespace

void KickAsking(RoomHost& host, uint64_t id, const RemovalQuestion& ask) {
  const std::optional<RoomHost::Guest> guest = Listed(host, id);
  if (!guest) return;
  if (ask(Text(kKickQuestion).arg(ChatText(guest->name), QString::fromStdString(guest->address)))) {
    host.Kick(id);
  }
}

void BanAsking(RoomHost& host, uint64_t id, const RemovalQuestion& ask) {
  const std::optional<RoomHost::Guest> guest = Listed(host, id);
  if (!guest) return;
  QStringList names;
  for (const RoomHost::Guest& ended : SharingAddress(host.Guests(), *guest)) names << ChatText(ended.name);
  if (ask(Text(kBanQuestion).arg(QString::fromStdString(guest->address), names.join(QStringLiteral("、"))))) {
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
    Refresh();
  });
  connect(BanButton, &QPushButton::clicked, this, [this] {
    if (const std::optional<uint64_t> id = SelectedGuest()) BanAsking(host_, *id, ask_);
    Refresh();
  });
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
  EnableButtons();
}

void GuestListDialog::Refresh() {
  std::vector<RoomHost::Guest> guests = host_.Guests();
  if (guests == shown_) return;
  const std::optional<uint64_t> selected = SelectedGuest();
  GuestView->clear();
  for (const RoomHost::Guest& guest : guests) {
    QString address = QString::fromStdString(guest.address);
    if (guest.web) address += Text(ui_texts::kGuestFromBrowser);
    auto* item = new QTreeWidgetItem(GuestView, {ChatText(guest.name), address,
                                                 guest.encrypted ? Text(ui_texts::kGuestEncrypted) : QString()});
    item->setData(0, kIdRole, QVariant::fromValue<qulonglong>(guest.id));
    if (selected == guest.id) item->setSelected(true);
  }
  shown_ = std::move(guests);
  EnableButtons();
}

void GuestListDialog::showEvent(QShowEvent* event) {
  Refresh();
  refreshTimer_->start();
  QDialog::showEvent(event);
}

void GuestListDialog::hideEvent(QHideEvent* event) {
  refreshTimer_->stop();
  QDialog::hideEvent(event);
}

std::optional<uint64_t> GuestListDialog::SelectedGuest() const {
  const QList<QTreeWidgetItem*> selected = GuestView->selectedItems();
  if (selected.isEmpty()) return std::nullopt;
  return selected.front()->data(0, kIdRole).toULongLong();
}

void GuestListDialog::EnableButtons() {
  const bool any = SelectedGuest().has_value();
  KickButton->setEnabled(any);
  BanButton->setEnabled(any);
}

void AddGuestRemovalActions(QMenu& menu, RoomHost& host, uint64_t id, const RemovalQuestion& ask) {
  QObject::connect(menu.addAction(Text(ui_texts::kKickButton)), &QAction::triggered, &menu,
                   [&host, id, ask] { KickAsking(host, id, ask); });
  QObject::connect(menu.addAction(Text(ui_texts::kBanButton)), &QAction::triggered, &menu,
                   [&host, id, ask] { BanAsking(host, id, ask); });
}

}  // namespace yoriba
