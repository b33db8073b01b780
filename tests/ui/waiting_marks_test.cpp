// A guest knows whether its words arrived: a text it sends shows as a
// waiting mark until the room's entry of it comes back in its place; a room
// that says nothing while texts wait is told; texts still waiting when the
// connection ends read as not sent; a name the room changed is told once.
// Real windows, keys, a real host, and a stand-in host that stops answering.

#include <QElapsedTimer>
#include <QListWidget>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include "guest/room_guest.h"
#include "guest/sent_texts.h"
#include "instance.h"
#include "protocol/chat_entry.h"
#include "protocol/fixed_texts.h"
#include "support/fake_host.h"
#include "support/test_client.h"
#include "token/token.h"
#include "ui/send_memo.h"
#include "ui/texts.h"

namespace yoriba {
namespace {

using namespace test;  // the helpers that drive the widgets

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

QString Log(const TForm1& form) { return form.MsgLog->toPlainText(); }

void Send(TForm1& form, const QString& text) {
  TypeText(form.SendMsg, text);
  QTest::keyClick(form.SendMsg, Qt::Key_Return, Qt::ShiftModifier);
}

QString Waiting(const QString& text) { return Text(ui_texts::kWaitingMark) + u'\n' + text + u'\n'; }

TEST(WaitingMarks, AMarkTurnsIntoTheRoomsEntryUnderTheNameTheRoomGave) {
  Instance room;
  room.form1.SetConfirmation([](const QString&) { return true; });
  const ReservedPort reserved;
  room.HostFromMenu(QStringLiteral("127.0.0.1"), QString::number(reserved.Port()));
  ASSERT_TRUE(room.form1.Server1->isChecked());
  Instance first;
  first.JoinFromMenu(QStringLiteral("Taro"), room.PublishedToken());
  ASSERT_TRUE(WaitUntil([&] { return first.form1.LoginUsr->count() == 1; }));
  Instance second;
  second.JoinFromMenu(QStringLiteral("Taro"), room.PublishedToken());
  ASSERT_TRUE(WaitUntil([&] { return second.form1.LoginUsr->count() == 2; }));

  const QString renamed = Text(ui_texts::kRenamedLine).arg(QStringLiteral("Taro (2)"));
  ASSERT_TRUE(WaitUntil([&] { return Log(second.form1).contains(renamed); })) << Log(second.form1).toStdString();
  EXPECT_FALSE(Log(first.form1).contains(Text(ui_texts::kRenamedLine).left(8)));

  // The first Taro says the same words first: they are not the second's.
  Send(first.form1, QStringLiteral("hello"));
  ASSERT_TRUE(WaitUntil([&] { return Log(second.form1).contains(QStringLiteral("hello")); }));
  Send(second.form1, QStringLiteral("hello"));
  // Shown at once, before any tick of the poll.
  EXPECT_TRUE(Log(second.form1).endsWith(Waiting(QStringLiteral("hello")) + u'\n')) << Log(second.form1).toStdString();
  ASSERT_TRUE(WaitUntil([&] { return !Log(second.form1).contains(Text(ui_texts::kWaitingMark)); }))
      << Log(second.form1).toStdString();
  const QStringList lines = Lines(*second.form1.MsgLog);
  ASSERT_GE(lines.size(), 4);
  EXPECT_TRUE(lines[lines.size() - 4].startsWith(QString::fromUtf8("：Taro (2)："))) << Log(second.form1).toStdString();
  EXPECT_EQ(lines[lines.size() - 3], QStringLiteral("hello"));
  EXPECT_EQ(Log(second.form1).count(renamed), 1);
  EXPECT_FALSE(Log(first.form1).contains(Text(ui_texts::kWaitingMark)));
}

// A stand-in host that takes the guest's lines and stops answering.
TEST(WaitingMarks, ARoomThatStopsAnsweringIsToldAndWaitingTextsEndAsNotSent) {
  FakeHost host;
  Instance guest;
  TForm1& form1 = guest.form1;
  guest.JoinFromMenu(QStringLiteral("Taro"), Screen(MakeToken("127.0.0.1", host.Port(), kTestTokenKey)));
  ASSERT_TRUE(host.Accept());
  ASSERT_EQ(host.ReadLine(), "Taro");
  host.SendLine(ChatEntry(kHostVoice, "2026/12/18", "Taro" + std::string(kArrivalSuffix)));
  ASSERT_TRUE(WaitUntil([&] { return Log(form1).contains(QStringLiteral("Taro") + Screen(kArrivalSuffix)); }));

  QElapsedTimer sinceSent;
  sinceSent.start();
  Send(form1, QStringLiteral("anyone?"));
  ASSERT_EQ(host.ReadLine(), "anyone?");
  const QString noAnswer = Text(ui_texts::kNoAnswerLine);
  const auto wait = SentTexts::kNoAnswerAfter + kWait;
  ASSERT_TRUE(WaitUntil([&] { return Log(form1).contains(noAnswer); }, wait)) << Log(form1).toStdString();
  EXPECT_GE(sinceSent.elapsed(), std::chrono::milliseconds(SentTexts::kNoAnswerAfter).count() - 100);
  // The text stays to read and copy.
  EXPECT_TRUE(Log(form1).contains(Waiting(QStringLiteral("anyone?")))) << Log(form1).toStdString();
  EXPECT_TRUE(form1.MsgLog->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
  EXPECT_TRUE(form1.Client1->isChecked());

  // The room answers after all: the mark goes, the entry comes, and that is told.
  host.SendLine(ChatEntry("Taro", "2026/12/18", "anyone?"));
  ASSERT_TRUE(WaitUntil([&] { return Log(form1).contains(Text(ui_texts::kAnswerAgainLine)); }));
  EXPECT_FALSE(Log(form1).contains(Text(ui_texts::kWaitingMark))) << Log(form1).toStdString();
  EXPECT_EQ(Log(form1).count(noAnswer), 1);

  // What still waits when the connection ends was not sent.
  Send(form1, QStringLiteral("still there?"));
  ASSERT_EQ(host.ReadLine(), "still there?");
  host.Close();
  ASSERT_TRUE(WaitUntil([&] { return !form1.Client1->isChecked(); }));
  EXPECT_TRUE(Log(form1).contains(Text(ui_texts::kNotSentMark) + QStringLiteral("\nstill there?\n")))
      << Log(form1).toStdString();
  EXPECT_FALSE(Log(form1).contains(Text(ui_texts::kWaitingMark)));
}

}  // namespace
}  // namespace yoriba
