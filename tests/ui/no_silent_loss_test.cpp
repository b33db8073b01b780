// Nothing a guest types is lost without a word: a message too long for the
// room stays in the memo with the connection up, and a room that goes away
// is told in the log while what is typed afterwards stays. A real host on
// the loopback, guests through the real menu, dialogs and keys.

#include <QListWidget>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include "guest/message_limit.h"
#include "guest/room_guest.h"
#include "host/room_host.h"
#include "instance.h"
#include "protocol/fixed_texts.h"
#include "support/test_client.h"
#include "ui/send_memo.h"

namespace yoriba {
namespace {

using namespace test;  // the helpers that drive the widgets

bool LogHas(const TForm1& form, const QString& text) { return form.MsgLog->toPlainText().contains(text); }

void ShiftEnter(QWidget* memo) { QTest::keyClick(memo, Qt::Key_Return, Qt::ShiftModifier); }

class NoSilentLossTest : public testing::Test {
 protected:
  NoSilentLossTest() {
    room.form1.SetConfirmation([](const QString&) { return true; });
    const test::ReservedPort reserved;
    room.HostFromMenu(QStringLiteral("127.0.0.1"), QString::number(reserved.Port()));
    EXPECT_TRUE(room.form1.Server1->isChecked());
    guest.JoinFromMenu(QStringLiteral("Taro"), room.PublishedToken());
    EXPECT_TRUE(guest.form1.Client1->isChecked());
    EXPECT_TRUE(WaitUntil([&] { return guest.form1.LoginUsr->count() == 1; }));
  }

  Instance room;
  Instance guest;
};

TEST_F(NoSilentLossTest, OverLongMessageStaysInTheMemoAndTheConnectionStaysUp) {
  TForm1& form1 = guest.form1;
  // As if pasted: some 25 KB of lines.
  QString pasted;
  for (int i = 0; i < 500; ++i) pasted += QStringLiteral("line %1 of a long paste, forty-odd bytes\n").arg(i, 3);
  form1.SendMsg->setPlainText(pasted);
  BoxSeen seen;
  AnswerMessageBox(seen);
  ShiftEnter(form1.SendMsg);
  ASSERT_TRUE(seen.shown);
  EXPECT_TRUE(seen.text.startsWith(QString::fromUtf8("ﾒｯｾｰｼﾞが長すぎて送れません")));
  EXPECT_TRUE(seen.text.contains(QString::number(LongestMessageLength()))) << seen.text.toStdString();
  EXPECT_EQ(form1.SendMsg->toPlainText(), pasted);

  // The longest message goes through and comes back whole: the host ended
  // nobody and relayed it.
  const QString longest(static_cast<qsizetype>(LongestMessageLength()), u'x');
  form1.SendMsg->setPlainText(longest);
  UnexpectedModals none;
  ShiftEnter(form1.SendMsg);
  EXPECT_EQ(form1.SendMsg->toPlainText(), QString());
  ASSERT_TRUE(WaitUntil([&] { return LogHas(form1, longest); }));
  EXPECT_TRUE(none.seen.isEmpty()) << none.seen.join(u'|').toStdString();
  EXPECT_TRUE(form1.Guest().Connected());
  EXPECT_TRUE(form1.Client1->isChecked());
  EXPECT_EQ(room.form1.Host().RosterNames(), std::vector<std::string>{"Taro"});
  EXPECT_FALSE(LogHas(form1, Screen(kDepartureSuffix)));
}

TEST_F(NoSilentLossTest, RoomThatStopsIsToldAndWhatIsTypedAfterwardsStays) {
  TForm1& form1 = guest.form1;
  room.form1.Server1->trigger();  // stops the room (the question is answered OK)
  ASSERT_FALSE(room.form1.Server1->isChecked());
  ASSERT_TRUE(WaitUntil([&] { return !form1.Client1->isChecked(); }));
  EXPECT_EQ(form1.LoginUsr->count(), 0);
  QStringList lines = Lines(*form1.MsgLog);
  ASSERT_GE(lines.size(), 2);
  EXPECT_TRUE(lines.last().isEmpty());
  // Stopped on purpose: the room said so, and that is no lost connection.
  while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines.last(), QString::fromUtf8("ｽﾚが閉じられました")) << form1.MsgLog->toPlainText().toStdString();
  EXPECT_FALSE(form1.MsgLog->toPlainText().contains(QString::fromUtf8("ホストとの接続が切れました")));

  TypeText(form1.SendMsg, QStringLiteral("anyone there?"));
  BoxSeen seen;
  AnswerMessageBox(seen);
  ShiftEnter(form1.SendMsg);
  ASSERT_TRUE(seen.shown);
  EXPECT_TRUE(seen.text.startsWith(QString::fromUtf8("接続していません"))) << seen.text.toStdString();
  EXPECT_EQ(form1.SendMsg->toPlainText(), QStringLiteral("anyone there?"));
}

}  // namespace
}  // namespace yoriba
