// Removing a guest from the window, with the real room host on real
// sockets: the host's own list of guests ("参加者一覧…") with "ｷｯｸ" and
// "ｱｸｾｽ禁止", and the same from a right-click on a name in the nickname
// list while the window is joined to its own room, and the room closed from
// the menu. Other machines are other loopback addresses; 127.0.0.1 is this
// machine, shared by its windows.

#include <QApplication>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "host/room_host.h"
#include "instance.h"
#include "protocol/fixed_texts.h"
#include "support/chat_lines.h"
#include "support/test_client.h"
#include "ui/guest_list_dialog.h"
#include "ui/texts.h"

namespace yoriba {
namespace {

using namespace test;

// A chat entry's text, whatever its date-time text.
std::string EntryText(const std::optional<std::string>& entry) {
  if (!entry) return "(nothing)";
  const size_t header = entry->find("\r\n");
  return header == std::string::npos ? *entry : entry->substr(header + 2, entry->size() - header - 4);
}

class GuestRemovalTest : public testing::Test {
 protected:
  void SetUp() override {
    app.HostFromMenu(QStringLiteral("127.0.0.1"), QString::number(port));
    ASSERT_TRUE(form1.Server1->isChecked());
  }

  std::unique_ptr<TestClient> Connect(const char* from) {
    return std::make_unique<TestClient>(TestClient::From{from}, port);
  }

  std::unique_ptr<TestClient> LogIn(const char* from, const std::string& name) {
    auto guest = Connect(from);
    EXPECT_TRUE(guest->ReadLine());  // greeting
    guest->SendLine(name);
    EXPECT_EQ(EntryText(guest->ReadLine()), name + std::string(kArrivalSuffix));
    EXPECT_TRUE(guest->ReadLine());  // roster
    return guest;
  }

  GuestListDialog* OpenGuestList() {
    form1.GuestList1->trigger();
    auto* dialog = form1.findChild<GuestListDialog*>();
    EXPECT_TRUE(dialog && dialog->isVisible());
    return dialog;
  }

  // The rows of the list as "name address".
  static QStringList Rows(const GuestListDialog& dialog) {
    QStringList rows;
    for (int i = 0; i < dialog.GuestView->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = dialog.GuestView->topLevelItem(i);
      rows << item->text(0) + u' ' + item->text(1);
    }
    return rows;
  }

  // Expects removed to read lines to everyone, then notice, then its close.
  static void ExpectToldAndClosed(TestClient& removed, std::string_view notice) {
    std::optional<std::string> line;
    do {
      line = removed.ReadLine();
    } while (line && EntryText(line) != notice);
    EXPECT_EQ(EntryText(line), notice);
    int skipped = -1;
    EXPECT_TRUE(removed.WaitClosed(kWait, &skipped));
    EXPECT_EQ(skipped, 0);
  }

  static void ClickRow(GuestListDialog& dialog, int row) {
    QTreeWidgetItem* item = dialog.GuestView->topLevelItem(row);
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(dialog.GuestView->viewport(), Qt::LeftButton, {},
                      dialog.GuestView->visualItemRect(item).center());
    ASSERT_TRUE(item->isSelected());
  }

  // Opens the nickname list's menu on row, as a right-click does; when
  // choose is given, clicks that entry of the menu once it shows.
  // Whether a menu showed.
  bool RightClickName(int row, const QString& choose = {}) {
    QListWidgetItem* item = form1.LoginUsr->item(row);
    if (item == nullptr) return false;
    const QPoint at = form1.LoginUsr->visualItemRect(item).center();
    bool shown = false;
    QTimer::singleShot(50, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr) return;
      shown = true;
      for (QAction* action : menu->actions()) {
        if (action->text() == choose) QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
      }
      if (menu->isVisible()) menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, form1.LoginUsr->viewport()->mapToGlobal(at));
    QApplication::sendEvent(form1.LoginUsr->viewport(), &event);
    QTest::qWait(100);
    return shown;
  }

  Instance app;
  TForm1& form1 = app.form1;
  const test::ReservedPort reserved;
  const uint16_t port = reserved.Port();
};

TEST_F(GuestRemovalTest, TheGuestListKicksAndBansAndFollowsArrivalsAndDepartures) {
  EXPECT_TRUE(form1.GuestList1->isEnabled());
  auto a = LogIn("127.0.0.2", "A");
  auto b = LogIn("127.0.0.3", "B");
  auto c = LogIn("127.0.0.4", "C");
  for (int skip = 0; skip < 4; ++skip) ASSERT_TRUE(a->ReadLine());  // B's and C's arrivals and rosters

  GuestListDialog* list = OpenGuestList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Rows(*list), (QStringList{"A 127.0.0.2", "B 127.0.0.3", "C 127.0.0.4"}));
  EXPECT_FALSE(list->KickButton->isEnabled());

  ClickRow(*list, 1);
  QTest::mouseClick(list->KickButton, Qt::LeftButton);
  EXPECT_EQ(app.questions, (std::vector<QString>{QString::fromUtf8("B (127.0.0.3) をｷｯｸしますか？")}));
  EXPECT_TRUE(b->WaitClosed());
  EXPECT_EQ(EntryText(a->ReadLine()), "B" + std::string(kKickedSuffix));
  EXPECT_EQ(EntryText(a->ReadLine()), "B" + std::string(kDepartureSuffix));
  EXPECT_EQ(a->ReadLine(), Roster({"A", "C"}));
  EXPECT_TRUE(WaitUntil([&] { return Rows(*list) == QStringList{"A 127.0.0.2", "C 127.0.0.4"}; }));

  ClickRow(*list, 1);
  QTest::mouseClick(list->BanButton, Qt::LeftButton);
  EXPECT_TRUE(c->WaitClosed());
  EXPECT_EQ(EntryText(a->ReadLine()), "C" + std::string(kKickedSuffix));
  EXPECT_EQ(EntryText(a->ReadLine()), "C" + std::string(kDepartureSuffix));
  EXPECT_EQ(a->ReadLine(), Roster({"A"}));
  auto again = Connect("127.0.0.4");
  EXPECT_EQ(EntryText(again->ReadLine()), std::string(kAccessBanned));
  EXPECT_TRUE(again->WaitClosed());
  EXPECT_TRUE(WaitUntil([&] {
    return form1.DbgLog->toPlainText().contains(QStringLiteral(" Refused: banned 127.0.0.4 (127.0.0.4/32)"));
  }));

  // Arrivals show up too; B was only kicked and may come back.
  auto d = Connect("127.0.0.3");
  EXPECT_TRUE(WaitUntil([&] { return Rows(*list) == QStringList{"A 127.0.0.2", "Logging In 127.0.0.3"}; }));
  EXPECT_FALSE(list->KickButton->isEnabled());

  // The list belongs to the room: once hosting stops it empties and the
  // menu item is off.
  app.confirmAnswer = true;
  form1.Server1->trigger();
  ASSERT_FALSE(form1.Server1->isChecked());
  EXPECT_FALSE(form1.GuestList1->isEnabled());
  EXPECT_TRUE(WaitUntil([&] { return Rows(*list).isEmpty(); }));
}

TEST_F(GuestRemovalTest, TheBanQuestionNamesEveryGuestOfTheAddressAndNoRemovesNobody) {
  auto a = LogIn("127.0.0.2", "A");
  auto b = LogIn("127.0.0.5", "B");
  auto c = LogIn("127.0.0.5", "C");
  GuestListDialog* list = OpenGuestList();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return Rows(*list).size() == 3; }));

  app.confirmAnswer = false;
  ClickRow(*list, 2);
  QTest::mouseClick(list->BanButton, Qt::LeftButton);
  ClickRow(*list, 0);
  QTest::mouseClick(list->KickButton, Qt::LeftButton);
  EXPECT_EQ(app.questions,
            (std::vector<QString>{
                QString::fromUtf8("127.0.0.5 をｱｸｾｽ禁止にしますか？ このｱﾄﾞﾚｽから入っている人はみんな切られます: B、C"),
                QString::fromUtf8("A (127.0.0.2) をｷｯｸしますか？")}));
  EXPECT_EQ(form1.Host().RosterNames(), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(GuestRemovalTest, ARightClickOnANameKicksWhileJoinedToTheOwnRoomButNotOnALoggingInEntry) {
  app.JoinFromMenu(QStringLiteral("Me"), QString(), FixedDialog::kYes);
  ASSERT_TRUE(form1.Client1->isChecked());
  ASSERT_TRUE(WaitUntil([&] { return form1.Host().RosterNames() == std::vector<std::string>{"Me"}; }));
  // Listed as "Logging In" in the rosters sent while it says nothing.
  auto silent = Connect("127.0.0.3");
  ASSERT_TRUE(silent->ReadLine());
  ASSERT_TRUE(WaitUntil([&] { return form1.Host().RosterNames().size() == 2; }));
  auto troll = LogIn("127.0.0.2", "Troll");
  ASSERT_TRUE(WaitUntil([&] { return form1.LoginUsr->count() == 3; }));
  ASSERT_EQ(form1.LoginUsr->item(1)->text(), QStringLiteral("Logging In"));

  EXPECT_FALSE(RightClickName(1));
  EXPECT_TRUE(RightClickName(2, QString::fromUtf8(ui_texts::kKickButton)));
  EXPECT_EQ(app.questions, (std::vector<QString>{QString::fromUtf8("Troll (127.0.0.2) をｷｯｸしますか？")}));
  EXPECT_TRUE(troll->WaitClosed());
  EXPECT_TRUE(WaitUntil([&] { return form1.LoginUsr->count() == 2; }));
  EXPECT_TRUE(form1.MsgLog->toPlainText().contains(Screen("Troll" + std::string(kKickedSuffix))));
  EXPECT_EQ(form1.LoginUsr->item(1)->text(), QStringLiteral("Logging In"));
  EXPECT_EQ(form1.Host().RosterNames(), (std::vector<std::string>{"Me", std::string(kLoggingIn)}));
}

TEST_F(GuestRemovalTest, NoRightClickMenuWhileJoinedToTheOwnRoomByAnotherWay) {
  // Joined with the token, as any guest would: the window does not take it
  // for its own room.
  app.JoinFromMenu(QStringLiteral("Me"), app.PublishedToken());
  ASSERT_TRUE(form1.Client1->isChecked());
  ASSERT_TRUE(WaitUntil([&] { return form1.Host().RosterNames() == std::vector<std::string>{"Me"}; }));
  auto guest = LogIn("127.0.0.2", "Guest");
  ASSERT_TRUE(WaitUntil([&] { return form1.LoginUsr->count() == 2; }));
  EXPECT_FALSE(RightClickName(1));
}

// The window joined to its own room and two more guests from its machine,
// as other windows there would be: the list marks the window's own row and
// offers nothing on it, nor does its name in the nickname list; the ban
// question names the two and says the own guest stays; the ban ends the two,
// each told why, and the window stays in its room.
TEST_F(GuestRemovalTest, ABanOfTheHostsOwnAddressNamesTheOthersThereAndSparesTheWindowsOwnGuest) {
  app.JoinFromMenu(QStringLiteral("Me"), QString(), FixedDialog::kYes);
  ASSERT_TRUE(form1.Client1->isChecked());
  ASSERT_TRUE(WaitUntil([&] { return form1.Host().RosterNames() == std::vector<std::string>{"Me"}; }));
  auto b = LogIn("127.0.0.1", "B");
  auto c = LogIn("127.0.0.1", "C");
  GuestListDialog* list = OpenGuestList();
  ASSERT_NE(list, nullptr);
  const QString own = QString::fromUtf8("Me 127.0.0.1（ｼﾞｻｸｼﾞｴﾝ）");
  EXPECT_TRUE(WaitUntil([&] { return Rows(*list) == QStringList{own, "B 127.0.0.1", "C 127.0.0.1"}; }))
      << Rows(*list).join(u'|').toStdString();

  ClickRow(*list, 0);
  EXPECT_FALSE(list->KickButton->isEnabled());
  EXPECT_FALSE(list->BanButton->isEnabled());
  ASSERT_TRUE(WaitUntil([&] { return form1.LoginUsr->count() == 3; }));
  EXPECT_FALSE(RightClickName(0));
  EXPECT_TRUE(app.questions.empty());

  ClickRow(*list, 1);
  ASSERT_TRUE(list->BanButton->isEnabled());
  QTest::mouseClick(list->BanButton, Qt::LeftButton);
  EXPECT_EQ(app.questions, (std::vector<QString>{QString::fromUtf8(
                               "127.0.0.1 をｱｸｾｽ禁止にしますか？ このｱﾄﾞﾚｽから入っている人はみんな切られます: "
                               "B、C（ｼﾞｻｸｼﾞｴﾝの Me は切られません）")}));
  ExpectToldAndClosed(*b, kBannedNotice);
  ExpectToldAndClosed(*c, kBannedNotice);
  EXPECT_TRUE(WaitUntil([&] { return Rows(*list) == QStringList{own}; }));
  EXPECT_TRUE(WaitUntil([&] {
    return form1.LoginUsr->count() == 1 && form1.MsgLog->toPlainText().contains(Screen("C" + std::string(kKickedSuffix)));
  }));
  EXPECT_TRUE(form1.Client1->isChecked());
  // What the removed were told was for them alone.
  EXPECT_FALSE(form1.MsgLog->toPlainText().contains(Screen(kBannedNotice)));
  // Another window on this machine is a newcomer like any other.
  auto another = Connect("127.0.0.1");
  EXPECT_EQ(EntryText(another->ReadLine()), std::string(kAccessBanned));
}

// Closing the room from the menu: a plain guest reads that the room closes,
// then its close; the window's own guest shows the same line and no lost
// connection.
TEST_F(GuestRemovalTest, ARoomClosedFromTheMenuIsReadAsClosedNotAsALostConnection) {
  app.JoinFromMenu(QStringLiteral("Me"), QString(), FixedDialog::kYes);
  ASSERT_TRUE(form1.Client1->isChecked());
  ASSERT_TRUE(WaitUntil([&] { return form1.Host().RosterNames() == std::vector<std::string>{"Me"}; }));
  auto guest = LogIn("127.0.0.2", "Guest");
  ASSERT_TRUE(WaitUntil([&] { return form1.LoginUsr->count() == 2; }));

  form1.Server1->trigger();
  ASSERT_FALSE(form1.Server1->isChecked());
  ExpectToldAndClosed(*guest, kRoomClosed);
  EXPECT_TRUE(WaitUntil([&] { return !form1.Client1->isChecked(); }));
  const QString log = form1.MsgLog->toPlainText();
  EXPECT_TRUE(log.contains(Screen(kRoomClosed))) << log.toStdString();
  EXPECT_FALSE(log.contains(QString::fromUtf8(ui_texts::kConnectionLostLine))) << log.toStdString();
  EXPECT_EQ(form1.LoginUsr->count(), 0);
}

}  // namespace
}  // namespace yoriba
