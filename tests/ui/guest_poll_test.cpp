// The window's poll under a burst from a stand-in host on a real socket: a
// thousand entries mixed with rosters and stroke pieces, a malformed piece
// among good lines, and a host that closes right after a burst. Ticks are
// counted, never timed.

#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "codec/base64.h"
#include "guest/room_guest.h"
#include "instance.h"
#include "support/chat_lines.h"
#include "support/fake_host.h"
#include "support/stepping_clock.h"
#include "ui/texts.h"

namespace yoriba {
namespace {

using namespace test;  // the helpers that drive the widgets

constexpr int kInstructionLines = 13;

// The lines a chat entry of Jiro's (Entry("Jiro", text)) shows as.
QStringList EntryLines(const QString& text) {
  return {QString::fromUtf8("：Jiro：2024/01/02 3:04:05"), text, QString()};
}

std::string ChatLine(const std::string& text) { return EncodeString(text) + "\r\n"; }

// What the message log shows after its instructions, without the empty
// line that follows the last line break.
QStringList Received(const TForm1& form) {
  QStringList lines = Lines(*form.MsgLog).mid(kInstructionLines);
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

QStringList Names(const QListWidget& list) {
  QStringList names;
  for (int i = 0; i < list.count(); ++i) names << list.item(i)->text();
  return names;
}

bool Black(const TForm1& form, int x, int y) { return form.Board().Image().pixel(x, y) == qRgb(0, 0, 0); }

class GuestPollTest : public testing::Test {
 protected:
  void Join() {
    form1.Guest().Nickname = "Taro";
    form1.Guest().Connect("127.0.0.1", host.Port());
    ASSERT_TRUE(host.Accept());
    ASSERT_EQ(host.ReadLine(), "Taro");
    form1.Client1->setChecked(true);
  }

  Instance app;
  TForm1& form1 = app.form1;
  FakeHost host;
};

TEST_F(GuestPollTest, AThousandEntriesWithRostersAndPiecesShowInOrderWithinAFewTicks) {
  constexpr int kLinesPerTick = 250;
  form1.Guest().UseTickClock(SteppingClock(StepFor(kLinesPerTick)));
  Join();

  std::string burst = ChatLine("@DRAW:0:100:50:100:") + ChatLine("@CLR:");
  int lineCount = 2;
  QStringList shown;
  for (int i = 0; i < 1000; ++i) {
    const std::string text = "line " + std::to_string(i);
    burst += ChatLine(Entry("Jiro", text));
    shown << EntryLines(QString::fromStdString(text));
    ++lineCount;
    if (i % 100 == 0) {
      burst += ChatLine("@DRAW:" + std::to_string(i / 10) + ":10:" + std::to_string(i / 10) + ":20:");
      ++lineCount;
    }
    if (i % 300 == 0) {
      burst += ChatLine("@CLIENTS:Taro\nJiro " + std::to_string(i));
      ++lineCount;
    }
  }
  // Every tick after the burst was sent; this thread runs the timer too, so
  // none came while it was being sent.
  int ticks = 0;
  QObject::connect(form1.Timer1, &QTimer::timeout, &form1, [&] { ++ticks; });
  host.SendRaw(burst);
  ASSERT_TRUE(WaitUntil([&] { return Received(form1).size() >= shown.size(); }, std::chrono::seconds(20)));
  const int ticksToShowAll = ticks;

  EXPECT_EQ(Received(form1), shown);
  EXPECT_EQ(Names(*form1.LoginUsr), (QStringList{QStringLiteral("Taro"), QStringLiteral("Jiro 900")}));
  EXPECT_FALSE(Black(form1, 25, 100));  // cleared after it was drawn
  for (int x = 0; x < 100; x += 10) EXPECT_TRUE(Black(form1, x, 15)) << x;
  // No tick handles more than its budget allows, and the backlog does not
  // wait much longer than that.
  const int fewest = (lineCount + kLinesPerTick - 1) / kLinesPerTick;
  EXPECT_GE(ticksToShowAll, fewest);
  EXPECT_LE(ticksToShowAll, fewest + 2);
}

TEST_F(GuestPollTest, AMalformedPieceAmongGoodLinesShowsOneBoxAndTheLinesAfterItFollowItsClosing) {
  Join();
  std::string burst;
  QStringList before;
  QStringList after;
  for (int i = 0; i < 5; ++i) {
    burst += ChatLine(Entry("Jiro", "before " + std::to_string(i)));
    before << EntryLines(QStringLiteral("before %1").arg(i));
  }
  burst += ChatLine("@DRAW:1:2:5:2:x:");
  for (int i = 0; i < 5; ++i) {
    burst += ChatLine(Entry("Jiro", "after " + std::to_string(i)));
    after << EntryLines(QStringLiteral("after %1").arg(i));
  }

  BoxSeen seen;
  QStringList shownUnderTheBox;
  bool alone = false;
  WhenModal<QMessageBox>([&](QMessageBox* box) {
    seen.shown = true;
    seen.text = box->text();
    seen.details = box->detailedText();
    QTest::qWait(400);  // long enough for several ticks
    shownUnderTheBox = Received(form1);
    alone = QApplication::activeModalWidget() == box;
    box->buttons().first()->click();
  });
  host.SendRaw(burst);
  ASSERT_TRUE(WaitUntil([&] { return seen.shown; }));
  EXPECT_EQ(seen.text, QString::fromUtf8(ui_texts::kDrawingErrorSentence));
  EXPECT_EQ(seen.details, QStringLiteral("'x' is not a valid integer value."));
  EXPECT_TRUE(alone);
  EXPECT_EQ(shownUnderTheBox, before);
  EXPECT_TRUE(Black(form1, 3, 2));  // the lines before the bad field stay

  UnexpectedModals others;
  ASSERT_TRUE(WaitUntil([&] { return Received(form1).size() >= before.size() + after.size(); }));
  QTest::qWait(300);
  EXPECT_EQ(Received(form1), before + after);
  EXPECT_TRUE(others.seen.isEmpty()) << others.seen.join(u'\n').toStdString();
}

TEST_F(GuestPollTest, HostClosingRightAfter500LinesShowsThemAllThenTakesTheMarkAndListDown) {
  Join();
  std::string burst = ChatLine("@CLIENTS:Taro\nJiro");
  QStringList shown;
  for (int i = 0; i < 500; ++i) {
    burst += ChatLine(Entry("Jiro", "line " + std::to_string(i)));
    shown << EntryLines(QStringLiteral("line %1").arg(i));
  }
  // What the window shows when the mark goes off.
  QStringList shownWhenMarkOff;
  QStringList namesWhenMarkOff{QStringLiteral("not yet")};
  QObject::connect(form1.Client1, &QAction::toggled, &form1, [&](bool on) {
    if (on) return;
    shownWhenMarkOff = Received(form1);
    namesWhenMarkOff = Names(*form1.LoginUsr);
  });
  host.SendRaw(burst);
  host.Close();
  ASSERT_TRUE(WaitUntil([&] { return !form1.Client1->isChecked(); }));

  EXPECT_EQ(shownWhenMarkOff, shown);
  // The roster came first; the list empties only after the mark went off.
  EXPECT_EQ(namesWhenMarkOff, (QStringList{QStringLiteral("Taro"), QStringLiteral("Jiro")}));
  EXPECT_EQ(form1.LoginUsr->count(), 0);
  // Then the line that tells of the lost connection, and nothing else.
  const QStringList received = Received(form1);
  ASSERT_EQ(received.size(), shown.size() + 1);
  EXPECT_EQ(received.mid(0, shown.size()), shown);
  EXPECT_TRUE(received.back().endsWith(QString::fromUtf8(" ホストとの接続が切れました"))) << received.back().toStdString();
  EXPECT_FALSE(form1.Guest().Connected());
}

}  // namespace
}  // namespace yoriba
