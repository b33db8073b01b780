// Three programs in one process: one hosts a room from its menu, two join it
// through their real join dialogs with the published token, chat, draw,
// clear and leave.

#include <QListWidget>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include "guest/room_guest.h"
#include "host/room_host.h"
#include "instance.h"
#include "protocol/fixed_texts.h"
#include "support/test_client.h"
#include "ui/send_memo.h"
#include "ui/whiteboard_image.h"

namespace yoriba {
namespace {

using namespace test;  // the helpers that drive the widgets

QStringList Names(const QListWidget& list) {
  QStringList names;
  for (int i = 0; i < list.count(); ++i) names << list.item(i)->text();
  return names;
}

bool LogHas(const TForm1& form, const QString& text) {
  return form.MsgLog->toPlainText().contains(text);
}

bool Black(const TForm1& form, int x, int y) {
  return form.Board().Image().pixel(x, y) == qRgb(0, 0, 0);
}

TEST(EndToEnd, TwoGuestsChatDrawClearAndLeave) {
  Instance room;
  Instance alice;
  Instance bob;
  const QString aliceName = QString::fromUtf8("ｱﾘｽ");
  const QString bobName = QStringLiteral("Bob");

  const test::ReservedPort reserved;
  room.HostFromMenu(QStringLiteral("127.0.0.1"), QString::number(reserved.Port()));
  ASSERT_TRUE(room.form1.Server1->isChecked());
  const QString token = room.PublishedToken();
  ASSERT_TRUE(token.startsWith(QStringLiteral("YR")));

  alice.JoinFromMenu(aliceName, token);
  ASSERT_TRUE(alice.form1.Client1->isChecked());
  ASSERT_TRUE(WaitUntil([&] { return Names(*alice.form1.LoginUsr) == QStringList{aliceName}; }));
  bob.JoinFromMenu(bobName, token);
  ASSERT_TRUE(bob.form1.Client1->isChecked());

  // Each sees the other's arrival and the same roster.
  const QStringList both{aliceName, bobName};
  ASSERT_TRUE(WaitUntil([&] { return Names(*alice.form1.LoginUsr) == both; }));
  ASSERT_TRUE(WaitUntil([&] { return Names(*bob.form1.LoginUsr) == both; }));
  const QString bobArrived = bobName + Screen(kArrivalSuffix);
  ASSERT_TRUE(WaitUntil([&] { return LogHas(alice.form1, bobArrived); }));
  ASSERT_TRUE(WaitUntil([&] { return LogHas(bob.form1, bobArrived); }));
  // The host writes the debug line after it relayed the arrival, and the
  // window shows it once the line has been handed over.
  EXPECT_TRUE(WaitUntil([&] {
    return room.form1.DbgLog->toPlainText().contains(QStringLiteral("Logging In ") + aliceName);
  }));
  EXPECT_TRUE(WaitUntil([&] { return room.form1.DbgLog->toPlainText().contains(QStringLiteral("Logging In Bob")); }));

  // Chat: typed into the memo and sent with Shift+Enter.
  TypeText(alice.form1.SendMsg, QString::fromUtf8("こんにちは"));
  QTest::keyClick(alice.form1.SendMsg, Qt::Key_Return);
  TypeText(alice.form1.SendMsg, QStringLiteral("second line"));
  QTest::keyClick(alice.form1.SendMsg, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_TRUE(alice.form1.SendMsg->toPlainText().isEmpty());
  const QString header = QString::fromUtf8("：ｱﾘｽ：");
  for (Instance* app : {&alice, &bob}) {
    // The sender's own text shows at once as a mark; the room's entry follows.
    ASSERT_TRUE(WaitUntil([&] { return LogHas(app->form1, header); }));
    const QString log = app->form1.MsgLog->toPlainText();
    const qsizetype at = log.indexOf(header);
    ASSERT_GE(at, 0);
    const QStringList entry = log.mid(at).split(u'\n');
    ASSERT_GE(entry.size(), 4);
    EXPECT_EQ(entry[1], QString::fromUtf8("こんにちは"));
    EXPECT_EQ(entry[2], QStringLiteral("second line"));
  }
  // The host that has not joined shows no chat, only where its room began.
  EXPECT_FALSE(room.form1.MsgLog->toPlainText().contains(QString::fromUtf8("こんにちは")));
  EXPECT_TRUE(room.form1.MsgLog->toPlainText().contains(QString::fromUtf8(" ｽﾚを立てました (ﾎﾟｰﾄ ")));

  // A stroke drawn by Alice appears on Bob's whiteboard.
  WhiteboardImage* canvas = alice.form1.Image1;
  QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(100, 100));
  QTest::mouseMove(canvas, QPoint(150, 100));
  QTest::mouseMove(canvas, QPoint(150, 150));
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(200, 150));
  EXPECT_TRUE(Black(alice.form1, 120, 100));
  ASSERT_TRUE(WaitUntil([&] { return Black(bob.form1, 120, 100); }));
  EXPECT_TRUE(Black(bob.form1, 150, 120));
  EXPECT_TRUE(Black(bob.form1, 170, 150));
  EXPECT_FALSE(Black(bob.form1, 200, 150));

  // Carol, joining after the stroke, finds it on her whiteboard, and
  // then leaves again.
  {
    Instance carol;
    carol.JoinFromMenu(QStringLiteral("Carol"), token);
    ASSERT_TRUE(carol.form1.Client1->isChecked());
    ASSERT_TRUE(WaitUntil([&] { return Black(carol.form1, 120, 100); }));
    EXPECT_TRUE(Black(carol.form1, 170, 150));
    carol.form1.Guest().Disconnect();
  }
  const QStringList bothAgain{aliceName, bobName};
  ASSERT_TRUE(WaitUntil([&] { return Names(*bob.form1.LoginUsr) == bothAgain; }));

  // Bob clears every whiteboard, asked first; everyone reads who did.
  bob.form1.N1->trigger();
  EXPECT_EQ(bob.questions.size(), 1u);
  EXPECT_FALSE(Black(bob.form1, 120, 100));
  ASSERT_TRUE(WaitUntil([&] { return !Black(alice.form1, 120, 100); }));
  const QString bobCleared = bobName + Screen(kClearedSuffix);
  ASSERT_TRUE(WaitUntil([&] { return LogHas(alice.form1, bobCleared) && LogHas(bob.form1, bobCleared); }));

  // Bob leaves after the question.
  bob.form1.Client1->trigger();
  EXPECT_EQ(bob.questions.size(), 2u);
  EXPECT_FALSE(bob.form1.Client1->isChecked());
  EXPECT_TRUE(Names(*bob.form1.LoginUsr).isEmpty());
  const QString bobLeft = bobName + Screen(kDepartureSuffix);
  ASSERT_TRUE(WaitUntil([&] { return LogHas(alice.form1, bobLeft); }));
  ASSERT_TRUE(WaitUntil([&] { return Names(*alice.form1.LoginUsr) == QStringList{aliceName}; }));
  EXPECT_FALSE(LogHas(bob.form1, bobLeft));

  // The room stops after its question, since Alice is still listed.
  room.form1.Server1->trigger();
  EXPECT_EQ(room.questions.size(), 1u);
  EXPECT_FALSE(room.form1.Server1->isChecked());
  ASSERT_TRUE(WaitUntil([&] { return !alice.form1.Client1->isChecked(); }));
  EXPECT_TRUE(Names(*alice.form1.LoginUsr).isEmpty());
  EXPECT_TRUE(LogHas(alice.form1, QString::fromUtf8("こんにちは")));
}

}  // namespace
}  // namespace yoriba
