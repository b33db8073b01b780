// The window says what state it is in and takes the keyboard as people
// expect: leaving from its own item, the board and the input memo outside a
// room, the hosted room joined at once, Enter chosen to send, Ctrl+Tab
// through the pages, a small window, dialogs that stay open on an error,
// and the question before a room whose token would name no address.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSplitter>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "guest/room_guest.h"
#include "host/room_host.h"
#include "instance.h"
#include "portmap/global_ipv6.h"
#include "support/fake_host.h"
#include "support/test_client.h"
#include "token/token.h"
#include "ui/address_question.h"
#include "ui/board_page.h"
#include "ui/send_memo.h"

namespace yoriba {
namespace {

using namespace test;

class WindowStateTest : public testing::Test {
 protected:
  QString TokenFor(std::string_view host, int32_t port) { return Screen(MakeToken(host, port, kTestTokenKey)); }
  void JoinFakeHost() {
    app.JoinFromMenu(QStringLiteral("Taro"), TokenFor("127.0.0.1", fake.Port()));
    ASSERT_TRUE(fake.Accept());
    ASSERT_EQ(fake.ReadLine(), "Taro");
  }

  Instance app;
  TForm1& form1 = app.form1;
  FakeHost fake;
};

TEST_F(WindowStateTest, LeavingHasItsOwnItemAndOutsideARoomTheBoardAndMemoSaySo) {
  const QString offlineHint = QString::fromUtf8("ｽﾚに入っていません。ﾒﾆｭｰの ｽﾚを開く から入ると送れます。");
  EXPECT_FALSE(form1.Leave1->isEnabled());
  EXPECT_FALSE(form1.WhiteBoard->Banner->isHidden());
  EXPECT_TRUE(form1.WhiteBoard->Banner->text().contains(QString::fromUtf8("自分の画面にだけ")));
  EXPECT_EQ(form1.SendMsg->placeholderText(), offlineHint);

  JoinFakeHost();
  EXPECT_TRUE(form1.Leave1->isEnabled());
  EXPECT_TRUE(form1.WhiteBoard->Banner->isHidden());
  EXPECT_EQ(form1.SendMsg->placeholderText(), QString::fromUtf8("Shift+Enterで送信"));

  // Refusing the question must leave the connection up; the same item is then triggered again with
  // the question accepted.
  app.confirmAnswer = false;
  form1.Leave1->trigger();
  ASSERT_EQ(app.questions.size(), 1u);
  EXPECT_EQ(app.questions[0], QString::fromUtf8("ｽﾚから出る？（´・ω・｀)"));
  EXPECT_TRUE(form1.Guest().Connected());

  app.confirmAnswer = true;
  form1.Leave1->trigger();
  // No wait here: leaving through the item takes effect before trigger() returns. The close from
  // the host's side further down arrives through the event loop and needs WaitUntil.
  EXPECT_FALSE(form1.Guest().Connected());
  EXPECT_FALSE(form1.Client1->isChecked());
  EXPECT_FALSE(form1.Leave1->isEnabled());
  EXPECT_FALSE(form1.WhiteBoard->Banner->isHidden());
  EXPECT_EQ(form1.SendMsg->placeholderText(), offlineHint);

  // A connection that ends by itself says so too.
  JoinFakeHost();
  EXPECT_TRUE(form1.WhiteBoard->Banner->isHidden());
  fake.Close();
  EXPECT_TRUE(WaitUntil([&] { return !form1.WhiteBoard->Banner->isHidden(); }));
  EXPECT_FALSE(form1.Leave1->isEnabled());
}

TEST_F(WindowStateTest, AHostedRoomIsJoinedAtOnceUnderTheNickname) {
  const ReservedPort reserved;
  form1.show();
  // The name must stand in the join dialog's field before hosting, since the room is joined within
  // HostFromMenu: Client1 is checked right after it without a wait.
  Instance::Retype(app.form3.Edit1, QStringLiteral("Hana"));
  app.HostFromMenu(QStringLiteral("127.0.0.1"), QString::number(reserved.Port()), false, Instance::Tls::kOff, false,
                   true);
  ASSERT_TRUE(form1.Server1->isChecked());
  EXPECT_TRUE(form1.Client1->isChecked());
  // The roster comes over the connection, so it is waited for. The count is tested first because
  // item(0) is null while the list is empty.
  EXPECT_TRUE(WaitUntil([&] { return form1.LoginUsr->count() == 1 && form1.LoginUsr->item(0)->text() == "Hana"; }));
  EXPECT_EQ(form1.Host().RosterNames(), std::vector<std::string>{"Hana"});
  EXPECT_TRUE(form1.WhiteBoard->Banner->isHidden());

  // The question on closing the room counts only the others.
  {
    TestClient other(TestClient::From{"127.0.0.2"}, reserved.Port());
    other.SendLine("Jiro");
    ASSERT_TRUE(WaitUntil([&] { return form1.Host().RosterNames().size() == 2; }));
    app.confirmAnswer = false;
    form1.Server1->trigger();
    EXPECT_EQ(app.questions.size(), 1u);
    EXPECT_TRUE(form1.Server1->isChecked());
  }
  // Without this wait Jiro might still be counted and the question asked again. confirmAnswer is
  // still false, so a second question would also keep Server1 checked.
  ASSERT_TRUE(WaitUntil([&] { return form1.Host().RosterNames() == std::vector<std::string>{"Hana"}; }));
  form1.Server1->trigger();
  EXPECT_EQ(app.questions.size(), 1u);  // only the own guest was left: nothing asked
  EXPECT_FALSE(form1.Server1->isChecked());
  EXPECT_TRUE(WaitUntil([&] { return !form1.Client1->isChecked(); }));
}

TEST_F(WindowStateTest, EnterSendsWhenChosenShiftEnterBreaksTheLineAndACompositionNeverSends) {
  JoinFakeHost();
  form1.EnterSends1->trigger();
  EXPECT_TRUE(form1.EnterSends1->isChecked());
  EXPECT_EQ(form1.SendMsg->placeholderText(), QString::fromUtf8("Enterで送信（Shift+Enterで改行）"));

  TypeText(form1.SendMsg, QStringLiteral("abc"));
  QTest::keyClick(form1.SendMsg, Qt::Key_Return);
  EXPECT_EQ(fake.ReadLine(), "abc");
  EXPECT_TRUE(form1.SendMsg->toPlainText().isEmpty());

  TypeText(form1.SendMsg, QStringLiteral("d"));
  QTest::keyClick(form1.SendMsg, Qt::Key_Return, Qt::ShiftModifier);
  TypeText(form1.SendMsg, QStringLiteral("e"));
  EXPECT_EQ(form1.SendMsg->toPlainText(), QStringLiteral("d\ne"));

  // An input method's Enter commits its composition; it sends nothing.
  QInputMethodEvent composing(QString::fromUtf8("か"), {});
  QApplication::sendEvent(form1.SendMsg, &composing);
  ASSERT_TRUE(form1.SendMsg->Composing());
  QTest::keyClick(form1.SendMsg, Qt::Key_Return);
  // Proves a silence: the host listens for 300 ms and nullopt means no line came. A much shorter
  // time could miss a text that arrives late.
  EXPECT_EQ(fake.ReadLine(std::chrono::milliseconds(300)), std::nullopt);
  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf8("か"));
  QApplication::sendEvent(form1.SendMsg, &commit);
  EXPECT_FALSE(form1.SendMsg->Composing());

  // Replaces whatever the composition left behind, so the next send has known content.
  // setPlainText puts the cursor at the start, hence the move to the end.
  form1.SendMsg->setPlainText(QStringLiteral("d\ne"));
  form1.SendMsg->moveCursor(QTextCursor::End);
  QTest::keyClick(form1.SendMsg, Qt::Key_Enter);  // the keypad's
  // The break inside the text travels as CR LF: the memo's "d\ne" comes out as "d\r\ne", still one
  // line to ReadLine.
  EXPECT_EQ(fake.ReadLine(), "d\r\ne");

  // Chosen off again, Enter breaks the line as before.
  form1.EnterSends1->trigger();
  TypeText(form1.SendMsg, QStringLiteral("f"));
  QTest::keyClick(form1.SendMsg, Qt::Key_Return);
  EXPECT_EQ(form1.SendMsg->toPlainText(), QStringLiteral("f\n"));
  EXPECT_EQ(fake.ReadLine(std::chrono::milliseconds(300)), std::nullopt);
}

TEST_F(WindowStateTest, CtrlTabTurnsThePagesFromAnywhereInTheWindow) {
  // setFocus gives a widget the keyboard only while its window is active, so activation is awaited
  // first.
  form1.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form1));
  // There are three pages: the forward steps go 0, 1, 2, 0, and the one backward step goes from 0
  // to 2.
  form1.PageControl1->setCurrentIndex(0);
  form1.SendMsg->setFocus();
  QTest::keyClick(form1.SendMsg, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(form1.PageControl1->currentIndex(), 1);
  QTest::keyClick(form1.SendMsg, Qt::Key_Tab, Qt::ControlModifier);
  QTest::keyClick(form1.SendMsg, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(form1.PageControl1->currentIndex(), 0);  // round again
  QTest::keyClick(form1.SendMsg, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(form1.PageControl1->currentIndex(), 2);
  EXPECT_TRUE(form1.SendMsg->toPlainText().isEmpty());  // the memo took no tab
}

TEST_F(WindowStateTest, ASmallWindowGivesTheLogTheSpaceAndClipsNoButton) {
  form1.resize(420, 290);  // the input area would keep its 98 pixels
  QApplication::processEvents();
  const QList<int> sizes = form1.Splitter2->sizes();
  ASSERT_EQ(sizes.size(), 2);
  // The log gets about two thirds of the height or more, with 2 pixels allowed for rounding: an
  // input area of 90 needs a log of at least 178.
  EXPECT_GE(sizes[0], 2 * sizes[1] - 2) << sizes[0] << " " << sizes[1];
  EXPECT_GE(form1.Panel1->height(), form1.Panel4->height());
  EXPECT_EQ(form1.SendBtn->visibleRegion().boundingRect(), form1.SendBtn->rect());
  EXPECT_GE(form1.SendBtn->width(), form1.SendBtn->fontMetrics().horizontalAdvance(form1.SendBtn->text()) + 8);
  // A tall window gives the input area its height again.
  form1.resize(625, 454);
  QApplication::processEvents();
  // Panel1 can reach 98 only if no limit from the small window still holds it down.
  form1.Splitter2->setSizes({form1.Splitter2->height() - 98, 98});
  EXPECT_EQ(form1.Panel1->height(), 98);
}

TEST_F(WindowStateTest, APortInUseLeavesTheHostDialogOpenWithThePortInFocus) {
  const HeldPort held;
  BoxSeen box;
  bool stayedOpen = false;
  QWidget* focused = nullptr;
  QString portText;
  // Set up before trigger() further down, which opens the dialog in a nested event loop and
  // returns only when it closes. Everything read from the open dialog is stored in locals for the
  // checks after that.
  WhenModal<TForm2>([&](TForm2* dialog) {
    Instance::Retype(dialog->Edit2, QStringLiteral("127.0.0.1"));
    Instance::Retype(dialog->Edit1, QString::number(held.Port()));
    // A click toggles, so it is made only on a ticked box. The point lies near the left edge
    // because a QCheckBox reacts only over its box and label, and the middle of a wide one can
    // miss both.
    if (dialog->CheckBox1->isChecked()) QTest::mouseClick(dialog->CheckBox1, Qt::LeftButton, {}, QPoint(8, 10));
    // Focus starts in the other field, so finding it in Edit1 afterwards shows that the error
    // moved it.
    dialog->Edit2->setFocus();
    // Must be armed before the key click: that call shows the message box and comes back only when
    // the box is closed.
    AnswerMessageBox(box);
    QTest::keyClick(dialog->Edit2, Qt::Key_Return);  // Enter means OK
    stayedOpen = dialog->isVisible();
    focused = dialog->focusWidget();
    portText = dialog->Edit1->text();
    QTest::mouseClick(dialog->Button2, Qt::LeftButton);
  });
  form1.Server1->trigger();
  EXPECT_TRUE(box.shown);
  EXPECT_TRUE(box.text.contains(QString::fromUtf8("このﾎﾟｰﾄはもう他のﾌﾟﾛｸﾞﾗﾑが使っています"))) << box.text.toStdString();
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(focused, app.form2.Edit1);
  EXPECT_EQ(portText, QString::number(held.Port()));
  EXPECT_EQ(app.form2.Edit1->selectedText(), portText);  // typing replaces it
  EXPECT_FALSE(form1.Server1->isChecked());
}

TEST_F(WindowStateTest, ABadTokenLeavesTheJoinDialogOpenWithTheTokenInFocus) {
  BoxSeen box;
  bool stayedOpen = false;
  QWidget* focused = nullptr;
  WhenModal<TForm3>([&](TForm3* dialog) {
    Instance::Retype(dialog->Edit1, QStringLiteral("Taro"));
    Instance::Retype(dialog->Edit2, QStringLiteral("YR!!"));
    AnswerMessageBox(box);
    QTest::mouseClick(dialog->Button1, Qt::LeftButton);
    // Read before Button2 closes the dialog, since a closed dialog is no longer visible.
    stayedOpen = dialog->isVisible();
    focused = dialog->focusWidget();
    QTest::mouseClick(dialog->Button2, Qt::LeftButton);
  });
  form1.Client1->trigger();
  EXPECT_TRUE(box.shown);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(focused, app.form3.Edit2);
  EXPECT_EQ(app.form3.Edit2->text(), QStringLiteral("YR!!"));
  EXPECT_EQ(app.form3.Edit1->text(), QStringLiteral("Taro"));
  EXPECT_FALSE(form1.Client1->isChecked());
}

// Tab goes row by row, left to right, as the dialogs read.
TEST_F(WindowStateTest, TabFollowsTheDialogsReadingOrder) {
  // Sends each Tab to the widget that holds focus at that moment and notes where it lands; the
  // start itself is not noted.
  const auto walk = [](QWidget* start, int steps) {
    std::vector<QWidget*> seen;
    start->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < steps; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      seen.push_back(QApplication::focusWidget());
    }
    return seen;
  };
  std::vector<QWidget*> hostOrder;
  WhenModal<TForm2>([&](TForm2* dialog) {
    // Eleven steps for ten other stops: the last entry is Edit2 again, which shows that the round
    // closes without a further stop.
    hostOrder = walk(dialog->Edit2, 11);
    QTest::mouseClick(dialog->Button2, Qt::LeftButton);
  });
  form1.Server1->trigger();
  TForm2& host = app.form2;
  EXPECT_EQ(hostOrder, (std::vector<QWidget*>{host.Edit1, host.Edit3, host.Button3, host.Button1, host.Button2,
                                              host.CheckBox1, host.CheckBox2, host.CheckBox3, host.CheckBox4,
                                              host.CheckBox5, host.Edit2}));
  std::vector<QWidget*> joinOrder;
  WhenModal<TForm3>([&](TForm3* dialog) {
    joinOrder = walk(dialog->Edit1, 5);
    QTest::mouseClick(dialog->Button2, Qt::LeftButton);
  });
  form1.Client1->trigger();
  TForm3& join = app.form3;
  EXPECT_EQ(joinOrder, (std::vector<QWidget*>{join.Edit2, join.Button3, join.Button1, join.Button2, join.Edit1}));
}

TEST_F(WindowStateTest, AnEmptyAddressAsksFirstAndOffersTheMachinesOwnAddresses) {
  if (GlobalIpv6Address()) GTEST_SKIP() << "a global IPv6 address goes into the token without a question";
  const ReservedPort reserved;
  QString question;
  QStringList offered;
  bool stayedOpen = false;
  WhenModal<TForm2>([&](TForm2* dialog) {
    Instance::Retype(dialog->Edit2, QString());
    Instance::Retype(dialog->Edit1, QString::number(reserved.Port()));
    const QPoint box(8, 10);
    for (QCheckBox* tick : {dialog->CheckBox1, dialog->CheckBox2, dialog->CheckBox4, dialog->CheckBox5}) {
      if (tick->isChecked()) QTest::mouseClick(tick, Qt::LeftButton, {}, box);
    }
    // First back to the dialog, then host on the loopback, offered last.
    WhenModal<AddressQuestion>([&](AddressQuestion* asked) {
      question = asked->Question->text();
      for (int i = 0; i < asked->Addresses->count(); ++i) offered << asked->Addresses->itemText(i);
      QTest::mouseClick(asked->BackButton, Qt::LeftButton);
    });
    // Returns after the first question was sent back, so stayedOpen tells whether the host dialog
    // outlived it.
    QTest::mouseClick(dialog->Button1, Qt::LeftButton);
    stayedOpen = dialog->isVisible();
    // Armed only now, after the first question has closed; two watchers at once could both answer
    // that first one.
    WhenModal<AddressQuestion>([](AddressQuestion* asked) {
      asked->Addresses->setCurrentIndex(asked->Addresses->count() - 1);
      QTest::mouseClick(asked->UseButton, Qt::LeftButton);
    });
    // This time the address is taken, the room opens and the dialog closes by itself, so no
    // Button2 click follows.
    QTest::mouseClick(dialog->Button1, Qt::LeftButton);
  });
  form1.Server1->trigger();
  EXPECT_TRUE(question.startsWith(QString::fromUtf8("ｱﾄﾞﾚｽが空です。このﾌｼｱﾅｻﾝでは誰も入れません。"))) << question.toStdString();
  ASSERT_FALSE(offered.isEmpty());
  EXPECT_TRUE(offered.last() == "127.0.0.1" || offered.last() == "::1") << offered.join(' ').toStdString();
  EXPECT_TRUE(stayedOpen);
  ASSERT_TRUE(form1.Server1->isChecked());
  EXPECT_EQ(app.form2.Edit2->text(), offered.last());
  // The token is rebuilt from the chosen address and the port; equality shows that the address
  // picked in the question is the one published.
  EXPECT_EQ(app.PublishedToken(), TokenFor(offered.last().toStdString(), reserved.Port()));
}

}  // namespace
}  // namespace yoriba
