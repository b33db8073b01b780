// The WhiteBoard page's pens in the whole window, against a stand-in host:
// the tool bar and the keys choose the pen, styled strokes go out as
// "@STROKE:" pieces and black 1-pixel ones as "@DRAW:", received styled
// pieces are drawn, and unreadable ones open no box.

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include "guest/room_guest.h"
#include "instance.h"
#include "support/fake_host.h"
#include "ui/board_page.h"
#include "ui/board_tool_bar.h"
#include "ui/send_memo.h"
#include "ui/whiteboard_image.h"

namespace yoriba {
namespace {

using namespace test;

class BoardPageTest : public testing::Test {
 protected:
  void SetUp() override {
    form1.PageControl1->setCurrentWidget(form1.WhiteBoard);
    form1.Guest().Nickname = "Taro";
    form1.Guest().Connect("127.0.0.1", host.Port());
    ASSERT_TRUE(host.Accept());
    ASSERT_EQ(host.ReadLine(), "Taro");
  }

  BoardToolBar& Tools() { return *form1.WhiteBoard->ToolBar; }

  Instance app;
  TForm1& form1 = app.form1;
  FakeHost host;
};

TEST_F(BoardPageTest, RedWidthSixSendsAStyledPieceAndDrawsItHere) {
  QTest::mouseClick(Tools().ColourButtons[2], Qt::LeftButton);  // red
  QTest::mouseClick(Tools().WidthButtons[2], Qt::LeftButton);   // 6
  EXPECT_EQ(form1.Board().Pen(), (PenStyle{0xFF0000, 6}));
  EXPECT_TRUE(Tools().ColourButtons[2]->isChecked());
  EXPECT_FALSE(Tools().ColourButtons[0]->isChecked());
  EXPECT_TRUE(Tools().WidthButtons[2]->isChecked());
  // The cursor is a ring the pen's size.
  EXPECT_GE(form1.Image1->cursor().pixmap().width(), 6);

  QWidget* image = form1.Image1;
  QTest::mousePress(image, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseMove(image, QPoint(20, 10));
  QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(30, 20));
  EXPECT_EQ(host.ReadLine(), "@STROKE:FF0000:6:10:10:20:10:30:20:");
  EXPECT_EQ(form1.Board().Image().pixel(15, 12), qRgb(255, 0, 0));
  EXPECT_EQ(form1.Board().Image().pixel(32, 20), qRgb(255, 0, 0));  // the end point's disc

  // Back to black and 1 pixel: every peer can see that stroke.
  QTest::mouseClick(Tools().ColourButtons[0], Qt::LeftButton);
  QTest::mouseClick(Tools().WidthButtons[0], Qt::LeftButton);
  QTest::mousePress(image, Qt::LeftButton, {}, QPoint(100, 100));
  QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(110, 100));
  EXPECT_EQ(host.ReadLine(), "@DRAW:100:100:110:100:");
}

TEST_F(BoardPageTest, KeysChangeThePenOnlyWhileTheBoardHasFocus) {
  form1.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form1));
  QWidget* image = form1.Image1;
  QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(300, 300));  // a click takes the focus
  ASSERT_TRUE(host.ReadLine());
  ASSERT_TRUE(image->hasFocus());
  struct Step {
    char key;
    PenStyle pen;
  };
  const Step steps[] = {
      {'3', {0xFF0000, 1}}, {']', {0xFF0000, 3}}, {']', {0xFF0000, 6}}, {'4', {0x0000FF, 6}},
      {'[', {0x0000FF, 3}}, {'e', {0xFFFFFF, 3}}, {'8', {0x800080, 3}}, {'x', {0x800080, 3}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.key);
    QTest::keyClick(image, step.key);
    EXPECT_EQ(form1.Board().Pen(), step.pen);
  }
  EXPECT_TRUE(Tools().ColourButtons[7]->isChecked());
  EXPECT_TRUE(Tools().WidthButtons[1]->isChecked());

  // Typed into the input memo, the same keys are text.
  form1.PageControl1->setCurrentWidget(form1.TabSheet2);
  form1.SendMsg->setFocus();
  QTest::keyClicks(form1.SendMsg, "1]");
  EXPECT_EQ(form1.SendMsg->toPlainText(), QStringLiteral("1]"));
  EXPECT_EQ(form1.Board().Pen(), (PenStyle{0x800080, 3}));
}

TEST_F(BoardPageTest, ReceivedStyledPiecesAreDrawnAndUnreadableOnesOpenNoBox) {
  UnexpectedModals boxes;
  host.SendLine("@STROKE:0000FF:3:5:5:5:5:");
  host.SendLine("@STROKE:00FF00:33:50:50:60:50:");  // width out of range
  host.SendLine("@STROKE:green:3:50:50:60:50:");
  host.SendLine("@STROKE:00FF00:3:50:50:60:");
  host.SendLine("after");
  ASSERT_TRUE(WaitUntil([&] { return form1.MsgLog->toPlainText().contains(QStringLiteral("after")); }));
  EXPECT_EQ(form1.Board().Image().pixel(4, 4), qRgb(0, 0, 255));  // the dot
  EXPECT_EQ(form1.Board().Image().pixel(6, 6), qRgb(0, 0, 255));
  for (int x = 45; x <= 65; ++x) EXPECT_EQ(form1.Board().Image().pixel(x, 50), qRgb(255, 255, 255)) << x;
  EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.join(u'\n').toStdString();
}

}  // namespace
}  // namespace yoriba
