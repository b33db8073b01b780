// The main window on its own: layout, the input memo's send keys, the logs,
// the whiteboard and what the poll shows, against a stand-in host.

#include <QFontInfo>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <thread>

#include "guest/room_guest.h"
#include "host/room_host.h"
#include "instance.h"
#include "support/fake_host.h"
#include "text/date_time.h"
#include "ui/board_page.h"
#include "ui/send_memo.h"
#include "ui/texts.h"
#include "ui/whiteboard_image.h"

namespace yoriba {
namespace {

using namespace test;  // the helpers that drive the widgets

// Stops at the first pixel that differs. qRgb() gives an opaque colour, so a transparent white
// pixel would not count as white.
bool AllWhite(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != qRgb(255, 255, 255)) return false;
    }
  }
  return true;
}

bool Black(const QImage& image, int x, int y) { return image.pixel(x, y) == qRgb(0, 0, 0); }

class MainWindowTest : public testing::Test {
 protected:
  // Joins the stand-in host directly, without the menu.
  void Join() {
    // The name has to be set before Connect(), because it goes out as the first line of the
    // connection. Going round the menu also means that Client1 gets no mark; tests that need one
    // set it themselves.
    app.form1.Guest().Nickname = "Taro";
    app.form1.Guest().Connect("127.0.0.1", host.Port());
    ASSERT_TRUE(host.Accept());
    // Takes the nickname off the wire, so that the next line read is one the test has caused.
    ASSERT_EQ(host.ReadLine(), "Taro");
  }

  Instance app;
  TForm1& form1 = app.form1;
  FakeHost host;
};

TEST_F(MainWindowTest, OpensOnTheMessagePageWithTheInstructions) {
  EXPECT_EQ(form1.windowTitle(), QStringLiteral("Yoriba"));
  ASSERT_EQ(form1.PageControl1->count(), 3);
  EXPECT_EQ(form1.PageControl1->tabText(0), QStringLiteral("Message"));
  // The pages do not stand in the order of their names: TabSheet2 is first and TabSheet1 last.
  EXPECT_EQ(form1.PageControl1->widget(0), form1.TabSheet2);
  EXPECT_EQ(form1.PageControl1->tabText(1), QStringLiteral("WhiteBoard"));
  EXPECT_EQ(form1.PageControl1->widget(1), form1.WhiteBoard);
  EXPECT_EQ(form1.PageControl1->tabText(2), QStringLiteral("Debug"));
  EXPECT_EQ(form1.PageControl1->widget(2), form1.TabSheet1);
  EXPECT_EQ(form1.PageControl1->tabPosition(), QTabWidget::South);
  EXPECT_EQ(form1.PageControl1->currentWidget(), form1.TabSheet2);
  EXPECT_FALSE(form1.statusBar()->isVisible());  // the room's token shows only while hosting

  QStringList expected;
  for (const char* line : ui_texts::kInstructionLines) expected << QString::fromUtf8(line);
  const QStringList lines = Lines(*form1.MsgLog);
  // At least 13, since the log may hold an empty element after the last line break. Comparing the
  // first 13 with the full expected list also fixes the number of instruction lines.
  ASSERT_GE(lines.size(), 13);
  EXPECT_EQ(lines.mid(0, 13), expected);
  EXPECT_EQ(lines[0], QString::fromUtf8("やあ　（´・ω・｀)"));
  EXPECT_TRUE(form1.MsgLog->isReadOnly());
  EXPECT_EQ(form1.MsgLog->palette().color(QPalette::Base), QColor(239, 239, 239));
  EXPECT_EQ(form1.MsgLog->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(form1.LoginUsr->count(), 0);
  EXPECT_EQ(form1.LoginUsr->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_FALSE(form1.LoginUsr->isSortingEnabled());
  EXPECT_TRUE(form1.DbgLog->isReadOnly());
  EXPECT_TRUE(form1.DbgLog->toPlainText().isEmpty());
  EXPECT_FALSE(form1.SendMsg->isReadOnly());
  EXPECT_EQ(form1.SendMsg->Tag, 0);
}

TEST_F(MainWindowTest, PanesHaveTheirSizes) {
  ASSERT_TRUE(WaitUntil([&] { return form1.isVisible(); }));
  EXPECT_EQ(form1.Panel1->height(), 98);
  EXPECT_EQ(form1.Panel3->width(), 111);
  EXPECT_EQ(form1.Panel4->height(), 41);
  EXPECT_EQ(form1.Splitter2->orientation(), Qt::Vertical);
  EXPECT_EQ(form1.Splitter2->handleWidth(), 4);
  EXPECT_EQ(form1.Splitter1->handleWidth(), 4);
  EXPECT_EQ(form1.SendBtn->geometry(), QRect(8, 8, 97, 25));
  EXPECT_EQ(form1.SendBtn->text(), QString::fromUtf8("送る"));
  // With neither property set, Enter in the window does not press the button, which leaves the key
  // to the memo.
  EXPECT_FALSE(form1.SendBtn->isDefault());
  EXPECT_FALSE(form1.SendBtn->autoDefault());
  EXPECT_EQ(form1.WhiteBoard->Scroll->widget(), form1.Image1);
  EXPECT_EQ(form1.Image1->size(), QSize(640, 480));
  EXPECT_TRUE(AllWhite(form1.Board().Image()));
  EXPECT_EQ(form1.Board().Image().size(), QSize(640, 480));

  // The nickname list keeps its width when the window grows; the input
  // area keeps its height.
  form1.PageControl1->setCurrentWidget(form1.TabSheet2);
  // The list is visible only while its page is the current one, and its width means something only
  // once it has been laid out.
  ASSERT_TRUE(WaitUntil([&] { return form1.LoginUsr->isVisible(); }));
  EXPECT_EQ(form1.LoginUsr->width(), 103);
  form1.resize(900, 700);
  // The new size may arrive with a delay, so the widths are compared only after the window reports
  // it.
  ASSERT_TRUE(WaitUntil([&] { return form1.width() == 900; }));
  EXPECT_EQ(form1.LoginUsr->width(), 103);
  EXPECT_EQ(form1.Panel1->height(), 98);
}

TEST_F(MainWindowTest, FontsStandInForTheWindowsFaces) {
  // pixelSize() returns -1 for a font set in points, so these checks also require sizes given in
  // pixels.
  EXPECT_EQ(form1.font().pixelSize(), 12);
  EXPECT_EQ(form1.MsgLog->font().pixelSize(), 16);
  EXPECT_EQ(form1.LoginUsr->font().pixelSize(), 12);
  EXPECT_EQ(form1.DbgLog->font().pixelSize(), 11);
  EXPECT_EQ(form1.SendMsg->font().pixelSize(), 12);
  // QFontInfo tells which font was really chosen, whereas the font itself only repeats the family
  // that was asked for. Without a matching font installed the check fails.
  EXPECT_TRUE(QFontInfo(form1.MsgLog->font()).family().startsWith(QStringLiteral("Noto Sans CJK")))
      << QFontInfo(form1.MsgLog->font()).family().toStdString();
  EXPECT_TRUE(QFontInfo(form1.font()).family().startsWith(QStringLiteral("Noto Sans CJK")))
      << QFontInfo(form1.font()).family().toStdString();
}

TEST_F(MainWindowTest, MenuHoldsTheTwoSwitchesTheSaveItemsAndTheClearCommand) {
  const QList<QAction*> bar = form1.MainMenu1->actions();
  // The bar holds one menu and one command that sits on the bar directly, without a menu of its
  // own.
  ASSERT_EQ(bar.size(), 2);
  EXPECT_EQ(bar[0], form1.menu1->menuAction());
  EXPECT_EQ(form1.menu1->title(), QString::fromUtf8("ﾒﾆｭｰ"));
  EXPECT_EQ(bar[1], form1.N1);
  EXPECT_EQ(form1.N1->text(), QString::fromUtf8("ﾎﾜｲﾄﾎﾞｰﾄﾞあぼん"));
  EXPECT_FALSE(form1.N1->isCheckable());
  const QList<QAction*> items = form1.menu1->actions();
  // Seven items and two separators, which stand at places 4 and 7. Adding an item shifts the
  // places checked below.
  ASSERT_EQ(items.size(), 9);
  EXPECT_EQ(items.mid(0, 4), (QList<QAction*>{form1.Server1, form1.Client1, form1.Leave1, form1.GuestList1}));
  EXPECT_TRUE(items[4]->isSeparator());
  EXPECT_EQ(items.mid(5, 2), (QList<QAction*>{form1.SaveLog1, form1.SaveBoard1}));
  EXPECT_TRUE(items[7]->isSeparator());
  EXPECT_EQ(items[8], form1.EnterSends1);
  // Leaving has an item of its own, usable only in a room.
  EXPECT_EQ(form1.Leave1->text(), QString::fromUtf8("ｽﾚから出る"));
  EXPECT_FALSE(form1.Leave1->isEnabled());
  EXPECT_EQ(form1.EnterSends1->text(), QString::fromUtf8("Enterで送信"));
  EXPECT_TRUE(form1.EnterSends1->isCheckable());
  EXPECT_FALSE(form1.EnterSends1->isChecked());
  // The host's list of guests, only while hosting.
  EXPECT_EQ(form1.GuestList1->text(), QString::fromUtf8("参加者一覧…"));
  EXPECT_FALSE(form1.GuestList1->isEnabled());
  EXPECT_EQ(form1.Server1->text(), QString::fromUtf8("ｽﾚを立てる"));
  EXPECT_EQ(form1.Client1->text(), QString::fromUtf8("ｽﾚを開く"));
  EXPECT_EQ(form1.SaveLog1->text(), QString::fromUtf8("ログを保存…"));
  EXPECT_EQ(form1.SaveBoard1->text(), QString::fromUtf8("ﾎﾜｲﾄﾎﾞｰﾄﾞを保存…"));
  for (QAction* item :
       {form1.menu1->menuAction(), form1.Server1, form1.Client1, form1.Leave1, form1.GuestList1, form1.SaveLog1,
        form1.SaveBoard1, form1.EnterSends1, form1.N1}) {
    SCOPED_TRACE(item->text().toStdString());
    // No item may have a shortcut or an ampersand, which Qt would read as the mark of an access
    // key.
    EXPECT_TRUE(item->shortcut().isEmpty());
    EXPECT_FALSE(item->text().contains(u'&'));
  }
  EXPECT_TRUE(form1.Server1->isCheckable());
  EXPECT_FALSE(form1.Server1->isChecked());
  EXPECT_TRUE(form1.Client1->isCheckable());
  EXPECT_FALSE(form1.Client1->isChecked());
}

TEST_F(MainWindowTest, TabOrderRunsFromTheInputAreaToThePages) {
  form1.PageControl1->setCurrentWidget(form1.TabSheet2);
  form1.activateWindow();
  form1.SendMsg->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return form1.SendMsg->hasFocus(); }));
  // The starting widget is entered by hand, so four presses of Tab give the five widgets of the
  // expected order.
  std::vector<QWidget*> visited{form1.SendMsg};
  for (int i = 0; i < 4; ++i) {
    // Each press goes to the widget that has the focus at that moment, as a real key would.
    // Sending them all to the memo would not walk the chain.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    // The tab control takes the focus through its tab bar.
    visited.push_back(focus == form1.PageControl1->tabBar() ? form1.PageControl1 : focus);
  }
  EXPECT_EQ(visited, (std::vector<QWidget*>{form1.SendMsg, form1.SendBtn, form1.PageControl1,
                                            form1.MsgLog, form1.LoginUsr}));
  // Tab moved the focus on without going into the memo.
  EXPECT_EQ(form1.SendMsg->toPlainText(), QString());
}

TEST_F(MainWindowTest, CheckMarksChangeOnlyThroughTheProgram) {
  // A cancelled dialog leaves both marks off although Qt toggles a
  // checkable item when it is chosen.
  WhenModal<TForm2>([](TForm2* dialog) { dialog->Button2->click(); });
  form1.Server1->trigger();
  EXPECT_FALSE(form1.Server1->isChecked());
  WhenModal<TForm3>([](TForm3* dialog) { dialog->Button2->click(); });
  form1.Client1->trigger();
  EXPECT_FALSE(form1.Client1->isChecked());
  // Cancelling changes nothing else either.
  EXPECT_EQ(Lines(*form1.MsgLog)[0], QString::fromUtf8("やあ　（´・ω・｀)"));
}

// One way of operating the memo or the button and its outcome. An empty sent means that the host
// must receive nothing, and memoAfter tells whether the text was kept, changed or cleared.
struct SendCase {
  const char* name;
  std::function<void(QWidget* memo, QWidget* button)> keys;
  std::optional<std::string> sent;  // decoded line the host receives
  QString memoAfter;
};

// Uses the main Return key. The keypad's Enter is a different key in Qt and has a case of its own
// below.
void ShiftEnter(QWidget* memo) { QTest::keyClick(memo, Qt::Key_Return, Qt::ShiftModifier); }

TEST_F(MainWindowTest, ShiftEnterSendsTheWholeMemo) {
  Join();
  // Enter alone breaks the line, and Shift with Enter sends. Ctrl or Alt on top of that does
  // neither, so the memo stays "abc". Text is trimmed at both ends, and a memo of blanks alone is
  // emptied without sending. Inner line breaks go out as a carriage return and line feed within
  // one message, as in "one\r\ntwo".
  const SendCase cases[] = {
      {"EnterAlone",
       [](QWidget* m, QWidget*) {
         TypeText(m, "abc");
         QTest::keyClick(m, Qt::Key_Return);
       },
       std::nullopt, "abc\n"},
      {"ShiftEnter",
       [](QWidget* m, QWidget*) {
         TypeText(m, "abc");
         ShiftEnter(m);
       },
       "abc", ""},
      {"ShiftKeypadEnter",
       [](QWidget* m, QWidget*) {
         TypeText(m, "abc");
         QTest::keyClick(m, Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier);
       },
       "abc", ""},
      {"CtrlShiftEnter",
       [](QWidget* m, QWidget*) {
         TypeText(m, "abc");
         QTest::keyClick(m, Qt::Key_Return, Qt::ShiftModifier | Qt::ControlModifier);
       },
       std::nullopt, "abc"},
      {"AltShiftEnter",
       [](QWidget* m, QWidget*) {
         TypeText(m, "abc");
         QTest::keyClick(m, Qt::Key_Return, Qt::ShiftModifier | Qt::AltModifier);
       },
       std::nullopt, "abc"},
      {"EmptyMemo", [](QWidget* m, QWidget*) { ShiftEnter(m); }, std::nullopt, ""},
      {"BlanksAndLineBreaksOnly",
       [](QWidget* m, QWidget*) {
         TypeText(m, "  ");
         QTest::keyClick(m, Qt::Key_Return);
         TypeText(m, " ");
         ShiftEnter(m);
       },
       std::nullopt, ""},
      {"SeveralLinesAsOneLine",
       [](QWidget* m, QWidget*) {
         TypeText(m, "one");
         QTest::keyClick(m, Qt::Key_Return);
         TypeText(m, "two");
         ShiftEnter(m);
       },
       "one\r\ntwo", ""},
      {"TrimmedBeforeSending",
       [](QWidget* m, QWidget*) {
         QTest::keyClick(m, Qt::Key_Return);
         TypeText(m, "  hi  ");
         ShiftEnter(m);
       },
       "hi", ""},
      {"JapaneseAsShiftJis",
       [](QWidget* m, QWidget*) {
         TypeText(m, QString::fromUtf8("ｽﾚ立てた"));
         ShiftEnter(m);
       },
       Sjis(QString::fromUtf8("ｽﾚ立てた")), ""},
      {"SendButton",
       [](QWidget* m, QWidget* b) {
         TypeText(m, "by button");
         QTest::mouseClick(b, Qt::LeftButton);
       },
       "by button", ""},
      {"SendButtonWithEmptyMemo",
       [](QWidget*, QWidget* b) { QTest::mouseClick(b, Qt::LeftButton); }, std::nullopt, ""},
  };
  for (const SendCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one window and one connection, and some leave text behind, such as "abc"
    // with a line break after plain Enter.
    form1.SendMsg->clear();
    c.keys(form1.SendMsg, form1.SendBtn);
    if (c.sent) {
      EXPECT_EQ(host.ReadLine(), *c.sent);
    }
    // After an expected line, 50 ms suffice to look for a second copy. Where nothing may be sent,
    // 200 ms give a wrong line more time to turn up.
    EXPECT_TRUE(host.Silent(std::chrono::milliseconds(c.sent ? 50 : 200)));
    EXPECT_EQ(form1.SendMsg->toPlainText(), c.memoAfter);
    EXPECT_EQ(form1.SendMsg->Tag, 0);
  }
}

TEST_F(MainWindowTest, SendingWithoutConnectionKeepsTheTextAndSaysSo) {
  const QString notJoined = QString::fromUtf8("接続していません");
  TypeText(form1.SendMsg, "kept");
  BoxSeen byKey;
  // Has to be ready before the key is pressed, as the box keeps that call from returning until it
  // is answered.
  AnswerMessageBox(byKey);
  ShiftEnter(form1.SendMsg);
  ASSERT_TRUE(byKey.shown);
  EXPECT_TRUE(byKey.text.startsWith(notJoined)) << byKey.text.toStdString();
  EXPECT_EQ(form1.SendMsg->toPlainText(), QStringLiteral("kept"));
  EXPECT_EQ(form1.SendMsg->Tag, 0);

  BoxSeen byButton;
  AnswerMessageBox(byButton);
  QTest::mouseClick(form1.SendBtn, Qt::LeftButton);
  ASSERT_TRUE(byButton.shown);
  EXPECT_TRUE(byButton.text.startsWith(notJoined)) << byButton.text.toStdString();
  EXPECT_EQ(form1.SendMsg->toPlainText(), QStringLiteral("kept"));
  EXPECT_FALSE(host.Accept(std::chrono::milliseconds(100)));

  // Nothing to send is no error.
  UnexpectedModals none;
  // Blanks and a line break trim down to nothing. The memo is emptied without a box, while "kept"
  // above stayed in place and brought up the error.
  form1.SendMsg->setPlainText(QStringLiteral("  \n "));
  ShiftEnter(form1.SendMsg);
  QTest::qWait(50);
  EXPECT_TRUE(none.seen.isEmpty()) << none.seen.join(u'|').toStdString();
  EXPECT_EQ(form1.SendMsg->toPlainText(), QString());
}

TEST_F(MainWindowTest, ReceivedTextsReachTheLogAndTheList) {
  Join();
  // The literals are split because a hexadecimal escape takes in every hexadecimal digit that
  // follows it. Without the break before "2024", those digits would become part of the escape.
  host.SendLine("\x81\x46" "Jiro\x81\x46" "2024/01/02 3:04:05\r\nhello\r\n");
  host.SendLine("\x81\x46" "Taro\x81\x46" "2024/01/02 3:04:06\r\nline1\r\nline2\r\n");
  // One message carries the whole list, with a line feed between the names. The second name is two
  // characters of two Shift_JIS bytes each.
  host.SendLine("@CLIENTS:Taro\n\x8E\x9F\x98\x59");  // Taro, 次郎
  // The list was sent last, so once it is shown the two texts before it can be expected in the
  // log.
  ASSERT_TRUE(WaitUntil([&] { return form1.LoginUsr->count() == 2; }));
  EXPECT_EQ(form1.LoginUsr->item(0)->text(), QStringLiteral("Taro"));
  EXPECT_EQ(form1.LoginUsr->item(1)->text(), QString::fromUtf8("次郎"));
  const QStringList lines = Lines(*form1.MsgLog);
  // After the instruction lines: each entry, then one empty line.
  EXPECT_EQ(lines.mid(13), (QStringList{QString::fromUtf8("：Jiro：2024/01/02 3:04:05"), "hello", "",
                                        QString::fromUtf8("：Taro：2024/01/02 3:04:06"), "line1",
                                        "line2", "", ""}));

  // An empty list must give no entries at all, not a single entry with an empty name.
  host.SendLine("@CLIENTS:");
  ASSERT_TRUE(WaitUntil([&] { return form1.LoginUsr->count() == 0; }));
}

TEST_F(MainWindowTest, HostClosingClearsTheMarkAndTheListButKeepsTheLog) {
  Join();
  // Join() bypassed the menu and set no mark, so it is set here to give the closing something to
  // clear.
  form1.Client1->setChecked(true);
  host.SendLine("@CLIENTS:Taro");
  host.SendLine("bye");
  ASSERT_TRUE(WaitUntil([&] { return form1.LoginUsr->count() == 1; }));
  host.Close();
  ASSERT_TRUE(WaitUntil([&] { return !form1.Client1->isChecked(); }));
  EXPECT_EQ(form1.LoginUsr->count(), 0);
  EXPECT_TRUE(form1.MsgLog->toPlainText().contains(QStringLiteral("bye")));
}

// The disconnection line: the date-time text, a blank and the sentence.
bool EndsWithTheDisconnectionLine(const QPlainTextEdit& log) {
  QStringList lines = Lines(log);
  // The size is tested first, because last() must not be called on an empty list. A log that ends
  // in a line break has an empty last element, and the line sought is the one before it.
  if (lines.size() < 2 || !lines.last().isEmpty()) return false;
  return lines[lines.size() - 2].endsWith(QString::fromUtf8(" ホストとの接続が切れました"));
}

TEST_F(MainWindowTest, LostConnectionIsToldInTheLogButLeavingIsNot) {
  Join();
  form1.Client1->setChecked(true);
  host.SendLine("bye");
  ASSERT_TRUE(WaitUntil([&] { return form1.MsgLog->toPlainText().contains(QStringLiteral("bye")); }));
  // The line gets its time somewhere between this reading and the one after the wait. Either is
  // accepted, so that a second turning over in between does not fail the test.
  const QString closedAt = Screen(CurrentDateTimeText());
  host.Close();
  ASSERT_TRUE(WaitUntil([&] { return !form1.Client1->isChecked(); }));
  const QString seenAt = Screen(CurrentDateTimeText());
  EXPECT_TRUE(EndsWithTheDisconnectionLine(*form1.MsgLog)) << form1.MsgLog->toPlainText().toStdString();
  const QString line = Lines(*form1.MsgLog).at(Lines(*form1.MsgLog).size() - 2);
  EXPECT_TRUE(line.startsWith(closedAt + u' ') || line.startsWith(seenAt + u' ')) << line.toStdString();

  // Leaving on one's own writes nothing.
  FakeHost second;
  // The same guest connects again after the loss, so the check below starts from a live connection
  // that it ends itself.
  form1.Guest().Connect("127.0.0.1", second.Port());
  ASSERT_TRUE(second.Accept());
  const QString before = form1.MsgLog->toPlainText();
  form1.Guest().Disconnect();
  // Compared at once, without waiting: leaving must not have added a line by the time Disconnect()
  // returns.
  EXPECT_EQ(form1.MsgLog->toPlainText(), before);
}

TEST_F(MainWindowTest, StrokeOnTheWhiteboardIsDrawnAndSent) {
  Join();
  QWidget* image = form1.Image1;
  QTest::mousePress(image, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseMove(image, QPoint(20, 10));
  QTest::mouseMove(image, QPoint(20, 20));
  QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(30, 20));
  // Press, two moves and release give four points, sent as x and y pairs in one message. The
  // stroke goes out on release, not move by move.
  EXPECT_EQ(host.ReadLine(), "@DRAW:10:10:20:10:20:20:30:20:");
  // These three points lie in the middle of the segments, so they are black only if lines were
  // drawn and not just the points where the mouse was.
  EXPECT_TRUE(Black(form1.Board().Image(), 15, 10));
  EXPECT_TRUE(Black(form1.Board().Image(), 20, 15));
  EXPECT_TRUE(Black(form1.Board().Image(), 25, 20));
  EXPECT_FALSE(form1.Board().Drawing);

  // Other buttons and moves without a stroke do nothing.
  QTest::mousePress(image, Qt::RightButton, {}, QPoint(100, 100));
  QTest::mouseMove(image, QPoint(120, 100));
  QTest::mouseRelease(image, Qt::RightButton, {}, QPoint(130, 100));
  QTest::mousePress(image, Qt::MiddleButton, {}, QPoint(100, 100));
  QTest::mouseRelease(image, Qt::MiddleButton, {}, QPoint(130, 100));
  // A move with no button held, after the strokes that did not count, must not continue anything
  // either.
  QTest::mouseMove(image, QPoint(140, 100));
  EXPECT_TRUE(host.Silent());
  // Lies on the line that the right button would have drawn from 100 to 120.
  EXPECT_FALSE(Black(form1.Board().Image(), 110, 100));
}

TEST_F(MainWindowTest, LongStrokeIsSentInPiecesAndLeavesTheWhiteboard) {
  Join();
  QWidget* image = form1.Image1;
  QTest::mousePress(image, Qt::LeftButton, {}, QPoint(0, 5));
  std::string first = "@DRAW:0:5:";
  // The press gives one point and these moves 63 more. With the 64th point the piece is full and
  // goes out while the button is still down.
  for (int x = 1; x <= 63; ++x) {
    QTest::mouseMove(image, QPoint(x, 5));
    first += std::to_string(x) + ":5:";
  }
  EXPECT_EQ(host.ReadLine(), first);
  // Dragged beyond the edges: the positions go out unchanged.
  QTest::mouseMove(image, QPoint(700, -5));
  QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(-3, 500));
  // The new piece begins with 63:5, the last point of the one before, so the line has no gap on
  // the other screens. The points outside the 640 by 480 image are neither clipped nor dropped.
  EXPECT_EQ(host.ReadLine(), "@DRAW:63:5:700:-5:-3:500:");
}

TEST_F(MainWindowTest, ClearCommandClearsAndTellsTheRoom) {
  Join();
  QTest::mousePress(form1.Image1, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseRelease(form1.Image1, Qt::LeftButton, {}, QPoint(50, 50));
  // Takes the stroke off the wire; otherwise the silence and the clear message checked below would
  // meet it first.
  ASSERT_TRUE(host.ReadLine());
  ASSERT_FALSE(AllWhite(form1.Board().Image()));
  app.confirmAnswer = false;
  form1.N1->trigger();
  EXPECT_FALSE(AllWhite(form1.Board().Image()));
  // A refused clear must stay local in both senses: the drawing remains, and the room hears
  // nothing.
  EXPECT_TRUE(host.Silent());
  app.confirmAnswer = true;
  form1.N1->trigger();
  EXPECT_TRUE(AllWhite(form1.Board().Image()));
  EXPECT_EQ(host.ReadLine(), "@CLR:");
  EXPECT_FALSE(form1.N1->isChecked());
  // Two triggers, two questions with the same wording: the vector holds two copies of one text.
  EXPECT_EQ(app.questions, (std::vector<QString>(2, QString::fromUtf8("みんなのﾎﾜｲﾄﾎﾞｰﾄﾞを消しますか？"))));
}

// The drawing outside a room is still someone's work: the clear asks, saying
// that only this screen loses it.
TEST_F(MainWindowTest, ClearCommandWithoutConnectionAsksAndClearsOnlyHere) {
  // No Join() before this, so the stroke is drawn without a connection.
  QTest::mousePress(form1.Image1, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseRelease(form1.Image1, Qt::LeftButton, {}, QPoint(50, 50));
  ASSERT_FALSE(AllWhite(form1.Board().Image()));
  app.confirmAnswer = false;
  form1.N1->trigger();
  EXPECT_FALSE(AllWhite(form1.Board().Image()));
  app.confirmAnswer = true;
  form1.N1->trigger();
  EXPECT_TRUE(AllWhite(form1.Board().Image()));
  // The wording differs from the question asked in a room, so the program has to look at the
  // connection before it asks.
  EXPECT_EQ(app.questions, (std::vector<QString>(2, QString::fromUtf8("ﾎﾜｲﾄﾎﾞｰﾄﾞを消しますか？（自分の画面だけです）"))));
}

TEST_F(MainWindowTest, ReceivedPiecesAndClearsReachTheWhiteboard) {
  Join();
  // The blanks around the numbers are deliberate and must be accepted. The piece is a line from
  // 1,2 to 5,2, and the pixel at 3,2 lies in its middle.
  host.SendLine("@DRAW: 1 : 2 :5:2:");
  ASSERT_TRUE(WaitUntil([&] { return Black(form1.Board().Image(), 3, 2); }));
  EXPECT_FALSE(Black(form1.Board().Image(), 5, 2));  // the end point stays
  // Whatever follows the colon has no effect on the clear.
  host.SendLine("@CLR:whatever");
  ASSERT_TRUE(WaitUntil([&] { return AllWhite(form1.Board().Image()); }));
}

TEST_F(MainWindowTest, BadPieceShowsOneErrorBoxWhileTheTimerGoesOn) {
  Join();
  // The first two points are good and the fifth field is not a number, so the line from 1,2 to 5,2
  // is drawn before the error is met.
  host.SendLine("@DRAW:1:2:5:2:x:");
  host.SendLine("@DRAW:1:9:x:");  // would be a second box if ticks stacked
  host.SendLine("after");
  BoxSeen seen;
  bool alone = false;
  // Written out instead of using AnswerMessageBox(), because the box has to stay open for a while
  // and be looked at again before it is closed.
  WhenModal<QMessageBox>([&](QMessageBox* box) {
    seen.shown = true;
    seen.text = box->text();
    seen.details = box->detailedText();
    seen.icon = box->icon();
    // Events are handled during this wait, so the timer keeps ticking while the box is open and
    // could bring up the second error.
    QTest::qWait(500);  // long enough for several ticks
    // A second box would have become the active modal window in place of this one.
    alone = QApplication::activeModalWidget() == box;
    box->buttons().first()->click();
  });
  ASSERT_TRUE(WaitUntil([&] { return seen.shown; }));
  EXPECT_TRUE(alone);
  EXPECT_EQ(seen.text, QString::fromUtf8(ui_texts::kDrawingErrorSentence));
  // The plain sentence is the box's text, and the technical reason is kept in its details.
  EXPECT_EQ(seen.details, QStringLiteral("'x' is not a valid integer value."));
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_TRUE(Black(form1.Board().Image(), 3, 2));  // lines before the bad field stay

  // The next bad piece, so soon after the box was closed, goes to the Debug
  // page instead of a box of its own; then the program goes on.
  UnexpectedModals others;
  // This line was sent after both bad pieces, so its arrival shows that the second one has been
  // dealt with and that reading goes on.
  ASSERT_TRUE(WaitUntil([&] { return form1.MsgLog->toPlainText().contains(QStringLiteral("after")); }));
  // The debug line gives the reason without its full stop, followed by the piece as it was
  // received, which tells the reader what to look for.
  EXPECT_TRUE(form1.DbgLog->toPlainText().endsWith(QStringLiteral(" 'x' is not a valid integer value @DRAW:1:9:x:\n")))
      << form1.DbgLog->toPlainText().toStdString();
  EXPECT_TRUE(others.seen.isEmpty()) << others.seen.join(u'\n').toStdString();
}

TEST_F(MainWindowTest, DebugLinesKeepTheirOrderAcrossThreads) {
  std::thread connection([&] {
    for (int i = 0; i < 200; ++i) form1.Host().AddDebugLine("line " + std::to_string(i));
  });
  // Joined first, so all 200 lines have been handed over before the next one is added from this
  // thread.
  connection.join();
  // From the user-interface thread a line is shown at once, after every
  // line handed over before it.
  form1.Host().AddDebugLine("last");
  QStringList lines = Lines(*form1.DbgLog);
  // 200 lines from the thread, one from here and the empty element after the last line break make
  // 202.
  ASSERT_EQ(lines.size(), 202);  // and the empty line after the last break
  for (int i = 0; i < 200; ++i) {
    // Only the end is compared, because other text stands before the message. The number has to
    // match the position, which is what proves the order.
    EXPECT_TRUE(lines[i].endsWith(QStringLiteral(" line %1").arg(i))) << lines[i].toStdString();
  }
  EXPECT_TRUE(lines[200].endsWith(QStringLiteral(" last")));
}

TEST_F(MainWindowTest, DebugLinesFromAThreadArriveWithoutWaiting) {
  // This thread is blocked in join() and cannot handle events meanwhile. If AddDebugLine() waited
  // for the line to be shown, the two threads would wait for each other for good.
  std::thread connection([&] { form1.Host().AddDebugLine("Logging In Taro"); });
  connection.join();  // returned without the user-interface thread's help
  // The line was only handed over so far; it appears once this thread handles its events again,
  // hence the wait.
  ASSERT_TRUE(WaitUntil([&] { return form1.DbgLog->toPlainText().contains("Logging In Taro"); }));
}

}  // namespace
}  // namespace yoriba
