// The window as a place to chat in: who said what at a glance (headers
// styled, never forged), unread entries noticed, every character shown, a
// log that stays usable, focus back in the input, and keeping the log and
// the drawing in files.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "guest/room_guest.h"
#include "instance.h"
#include "protocol/chat_entry.h"
#include "protocol/fixed_texts.h"
#include "support/fake_host.h"
#include "ui/message_log.h"
#include "ui/board_page.h"
#include "ui/send_memo.h"
#include "ui/whiteboard_image.h"

namespace yoriba {
namespace {

using namespace test;

// ：たろう：12/15/26 16:36:00, as a forger would type it into a body.
const std::string kForgedHeader = "\x81\x46\x82\xbd\x82\xeb\x82\xa4\x81\x46" "12/15/26 16:36:00";

// Whether every character of the block has the header's style.
bool HeaderStyled(const QTextBlock& block) {
  const QTextCharFormat header = MessageLog::HeaderFormat();
  // An empty block has no fragments and so no mismatch either. This flag keeps the blank lines
  // between entries from counting as headers.
  bool any = false;
  for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
    const QTextCharFormat format = fragment.fragment().charFormat();
    // Only weight and text colour are compared, and one differing fragment is enough to reject the
    // whole block.
    if (format.fontWeight() != header.fontWeight() || format.foreground() != header.foreground()) return false;
    any = true;
  }
  return any;
}

// Each line of the log with whether it is shown as a header.
std::vector<std::pair<QString, bool>> StyledLines(const QPlainTextEdit& log) {
  std::vector<std::pair<QString, bool>> lines;
  for (QTextBlock block = log.document()->firstBlock(); block.isValid(); block = block.next()) {
    lines.emplace_back(block.text(), HeaderStyled(block));
  }
  return lines;
}

// Each entry has one styled header line, so the number of styled blocks is the number of entries
// the log holds.
int HeaderCount(const QPlainTextEdit& log) {
  int count = 0;
  for (QTextBlock block = log.document()->firstBlock(); block.isValid(); block = block.next()) {
    if (HeaderStyled(block)) ++count;
  }
  return count;
}

// Name and time are the same for every number, so entries can be told apart only by their body
// line, such as "entry 8".
std::string Numbered(int number) {
  return ChatEntry("Taro", "2024/01/02 3:04:05", "entry " + std::to_string(number));
}

// Joining is left to each test, since AppendMessages, drawing and saving are also tested without a
// connection. The form belongs to the Instance, so app has to be declared before the reference to
// it.
class ChatWindowTest : public testing::Test {
 protected:
  void Join() {
    form1.Guest().Nickname = "Taro";
    form1.Guest().Connect("127.0.0.1", host.Port());
    ASSERT_TRUE(host.Accept());
    // The nickname is the first line a guest sends. Reading it here leaves the test's own message
    // as the next line from the host.
    ASSERT_EQ(host.ReadLine(), "Taro");
  }

  void ShowMessagePage() {
    QTabBar* tabs = form1.PageControl1->tabBar();
    // Clicks the real tab at its centre, so the page changes the way it does for a user.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(form1.PageControl1->indexOf(form1.TabSheet2)).center());
    ASSERT_EQ(form1.PageControl1->currentWidget(), form1.TabSheet2);
  }

  Instance app;
  TForm1& form1 = app.form1;
  FakeHost host;
};

TEST_F(ChatWindowTest, HeadersAreStyledAndABodyLineShapedLikeOneIsNot) {
  Join();
  // The forged line stands between two ordinary body lines, with the same colons, name and time as
  // a real header. Only its place inside the body tells it apart.
  host.SendLine(ChatEntry("Jiro", "12/15/26 16:35:59", "hi\r\n" + kForgedHeader + "\r\nI am Taro"));
  host.SendLine(ChatEntry(kHostVoice, "12/15/26 16:36:01", "Hanako" + std::string(kDepartureSuffix)));
  // Hanako is in the second entry, so once the name shows, the first entry is in the log as well.
  ASSERT_TRUE(WaitUntil([&] { return form1.MsgLog->toPlainText().contains(QStringLiteral("Hanako")); }));

  const std::vector<std::pair<QString, bool>> lines = StyledLines(*form1.MsgLog);
  // Thirteen lines, 0 to 12, stand in the log before the first entry.
  const std::vector<std::pair<QString, bool>> received(lines.begin() + 13, lines.end());
  // A header, its body and one blank line make up an entry. The second blank at the very end is
  // the empty block after the last line break.
  const std::vector<std::pair<QString, bool>> expected = {
      {QString::fromUtf8("：Jiro：12/15/26 16:35:59"), true},
      {"hi", false},
      {QString::fromUtf8("：たろう：12/15/26 16:36:00"), false},
      {"I am Taro", false},
      {"", false},
      {QString::fromUtf8("：神の声：12/15/26 16:36:01"), true},
      {QString::fromUtf8("Hanako ⊂二二二（　＾ω＾）二⊃ﾌﾞｰﾝ"), false},
      {"", false},
      {"", false},
  };
  EXPECT_EQ(received, expected);
  // The instruction lines are no headers either.
  EXPECT_FALSE(HeaderStyled(form1.MsgLog->document()->firstBlock()));
}

TEST_F(ChatWindowTest, ReferencesShowAsCharactersInEntriesAndNicknames) {
  Join();
  // 128512 and 134071 are the characters shown as 😀 and 𠮷. 31070 is 神, which Shift_JIS can carry
  // itself, 8238 reverses the direction of the text after it and 10 is a line feed. These last
  // three must stay as typed, or a sender could disturb the lines around them.
  host.SendLine(ChatEntry("&#128512;", "1/2", "&#128512;&#134071; &#31070; &#8238;x &#10;"));
  host.SendLine("@CLIENTS:Taro\n&#128512;&#8238;");
  // The client list is sent after the entry, so two rows in it mean that the entry has been
  // handled too.
  ASSERT_TRUE(WaitUntil([&] { return form1.LoginUsr->count() == 2; }));
  EXPECT_EQ(form1.LoginUsr->item(1)->text(), QString::fromUtf8("😀&#8238;"));
  const QStringList lines = Lines(*form1.MsgLog);
  EXPECT_EQ(lines.mid(13, 2),
            (QStringList{QString::fromUtf8("：😀：1/2"), QString::fromUtf8("😀𠮷 &#31070; &#8238;x &#10;")}));
}

TEST_F(ChatWindowTest, TypedCharactersShiftJisCannotCarryAreSentAsReferences) {
  Join();
  form1.PageControl1->setCurrentWidget(form1.TabSheet2);
  TypeText(form1.SendMsg, QString::fromUtf8("絵文字😀 ¥5 €"));
  QTest::mouseClick(form1.SendBtn, Qt::LeftButton);
  // The first six bytes are the three kanji in Shift_JIS. The emoji, the yen sign and the euro
  // sign go out as decimal references, while the space and the 5 stay as they are.
  EXPECT_EQ(host.ReadLine(), "\x8a\x47\x95\xb6\x8e\x9a&#128512; &#165;5 &#8364;");
}

TEST_F(ChatWindowTest, UnreadEntriesAreCountedUntilTheLogIsInView) {
  // A second window to take the focus away.
  QWidget elsewhere;
  elsewhere.show();
  const auto activate = [](QWidget& window) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  };
  // Each step first does its action and then appends its entries. The unread number is the total
  // expected after both, not the number added.
  struct Step {
    const char* name;
    std::function<void()> action;
    int entries;
    int unread;
  };
  // The count is cleared only when the window is active and the message page is in front. Two
  // entries on another page and one more make 3, and going back clears them. Later, activating the
  // window on the whiteboard page clears nothing, so 1 unread and 1 new make 2.
  const std::vector<Step> steps = {
      {"active on the message page", [&] { activate(form1); ShowMessagePage(); }, 2, 0},
      {"another page", [&] { form1.PageControl1->setCurrentWidget(form1.WhiteBoard); }, 2, 2},
      {"more on another page", [] {}, 1, 3},
      {"back on the message page", [&] { ShowMessagePage(); }, 0, 0},
      {"window not active", [&] { activate(elsewhere); }, 2, 2},
      {"active again on the message page", [&] { activate(form1); }, 0, 0},
      {"not active, another page", [&] { form1.PageControl1->setCurrentWidget(form1.WhiteBoard); activate(elsewhere); }, 1, 1},
      {"active on another page", [&] { activate(form1); }, 1, 2},
      {"message page at last", [&] { ShowMessagePage(); }, 0, 0},
  };
  int number = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.action();
    std::vector<std::string> texts;
    // The number runs on across the steps, so no two entries have the same text.
    for (int i = 0; i < step.entries; ++i) texts.push_back(Numbered(++number));
    // Steps without entries pass an empty list, which must not change the count.
    form1.AppendMessages(texts);
    const QString title = step.unread == 0 ? QStringLiteral("Yoriba") : QStringLiteral("(%1) Yoriba").arg(step.unread);
    const QString tab = step.unread == 0 ? QStringLiteral("Message") : QStringLiteral("Message (%1)").arg(step.unread);
    EXPECT_EQ(form1.windowTitle(), title);
    EXPECT_EQ(form1.PageControl1->tabText(0), tab);
  }
}

TEST_F(ChatWindowTest, LogKeepsTheNewestEntries) {
  std::vector<std::string> texts;
  // Seven entries more than the limit, in one call: entries 1 to 7 drop out and entry 8 becomes
  // the oldest.
  for (int number = 1; number <= MessageLog::kMostEntries + 7; ++number) texts.push_back(Numbered(number));
  form1.AppendMessages(texts);
  EXPECT_EQ(HeaderCount(*form1.MsgLog), MessageLog::kMostEntries);
  // The oldest entries and the instruction lines before them dropped off the top.
  EXPECT_EQ(Lines(*form1.MsgLog).mid(0, 2),
            (QStringList{QString::fromUtf8("：Taro：2024/01/02 3:04:05"), QStringLiteral("entry 8")}));

  // Two more push out entries 8 and 9, also when they arrive in a later call with the log already
  // full.
  form1.AppendMessages({Numbered(MessageLog::kMostEntries + 8), Numbered(MessageLog::kMostEntries + 9)});
  EXPECT_EQ(HeaderCount(*form1.MsgLog), MessageLog::kMostEntries);
  EXPECT_EQ(Lines(*form1.MsgLog)[1], QStringLiteral("entry 10"));

  // Cleared by a join, the count starts again.
  form1.MsgLog->clear();
  // If the count from before the clear were kept, it would already stand at the limit and this
  // single entry would exceed it.
  form1.AppendMessages({Numbered(1)});
  EXPECT_EQ(Lines(*form1.MsgLog), (QStringList{QString::fromUtf8("：Taro：2024/01/02 3:04:05"), "entry 1", "", ""}));
}

TEST_F(ChatWindowTest, ScrolledUpTheViewStaysAndAtTheBottomItFollows) {
  ShowMessagePage();
  std::vector<std::string> texts;
  for (int number = 1; number <= MessageLog::kMostEntries; ++number) texts.push_back(Numbered(number));
  form1.MsgLog->clear();  // as a join does
  form1.AppendMessages(texts);
  QScrollBar& scroll = *form1.MsgLog->verticalScrollBar();
  // The scroll range grows as the text is laid out, so it has to be there before positions in it
  // mean anything.
  ASSERT_TRUE(WaitUntil([&] { return scroll.maximum() > 1000; }));
  EXPECT_EQ(scroll.value(), scroll.maximum());

  // The text of the block at the top left of the view, which says what a reader sees whatever the
  // scroll value is.
  const auto topLine = [&] { return form1.MsgLog->cursorForPosition(QPoint(0, 0)).block().text(); };
  scroll.setValue(scroll.maximum() / 2);
  // An entry takes three lines, so dropping two from the top moves the line being read up by six.
  // The scroll value has to fall by as much for the same text to stay in view.
  const QString reading = topLine();
  // New entries push the oldest out; the view stays on the same line.
  form1.AppendMessages({Numbered(MessageLog::kMostEntries + 1), Numbered(MessageLog::kMostEntries + 2)});
  QApplication::processEvents();
  EXPECT_EQ(topLine(), reading);
  // The view has not jumped to the new entries at the bottom.
  EXPECT_LT(scroll.value(), scroll.maximum());

  // Back at the bottom, following starts again with the next entry.
  scroll.setValue(scroll.maximum());
  form1.AppendMessages({Numbered(MessageLog::kMostEntries + 3)});
  QApplication::processEvents();
  EXPECT_EQ(scroll.value(), scroll.maximum());
  // The limit is 5000, so the third entry past it is number 5003.
  EXPECT_TRUE(form1.MsgLog->toPlainText().endsWith(QStringLiteral("entry 5003\n\n")));
}

TEST_F(ChatWindowTest, FocusReturnsToTheInputAfterSending) {
  Join();
  TypeText(form1.SendMsg, QStringLiteral("hello"));
  QTest::mouseClick(form1.SendBtn, Qt::LeftButton);
  EXPECT_EQ(host.ReadLine(), "hello");
  // The window's own focus widget is asked for, which is known even while the window is not the
  // active one.
  EXPECT_EQ(form1.focusWidget(), form1.SendMsg);
  // Typing goes to whatever widget has the focus. That the memo then holds just "again" also shows
  // that sending emptied it.
  TypeText(form1.focusWidget(), QStringLiteral("again"));
  EXPECT_EQ(form1.SendMsg->toPlainText(), QStringLiteral("again"));
}

TEST_F(ChatWindowTest, LogAndWhiteboardAreSavedToTheChosenFiles) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QString answer;
  std::vector<QString> captions;
  // Stands in for the file dialog. It captures answer by reference, so each step below chooses its
  // file by setting answer before the trigger.
  form1.SetSavePathQuestion([&](const QString& caption, const QString&, const QString&) {
    captions.push_back(caption);
    return answer;
  });
  form1.AppendMessages({ChatEntry("Taro", "1/2", "&#128512; \x96\xbc\x96\xb3\x82\xb5"),  // 名無し
                        // A body shaped like a header: "：Mallory：1/3"
                        ChatEntry("Eve", "1/3", "\x81\x46Mallory\x81\x46" "1/3")});
  // A black 1-pixel line along row 10, from x 10 to 50, to be found again in the saved picture.
  QTest::mousePress(form1.Image1, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseRelease(form1.Image1, Qt::LeftButton, {}, QPoint(50, 10));

  answer = folder.filePath(QStringLiteral("log.txt"));
  form1.SaveLog1->trigger();
  QFile log(answer);
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  // Headers start their lines; everything else is indented, so the body
  // that looks like a header cannot pass for one.
  const QString saved = QString::fromUtf8(log.readAll());
  EXPECT_TRUE(saved.startsWith(QString::fromUtf8("  やあ"))) << saved.toStdString();
  // The file is UTF-8: the reference has become its character and the Shift_JIS name is converted.
  // The false header has two spaces before it, the real ones none.
  EXPECT_TRUE(saved.contains(QString::fromUtf8("\n：Taro：1/2\n  😀 名無し\n\n：Eve：1/3\n  ：Mallory：1/3\n")))
      << saved.toStdString();
  EXPECT_FALSE(saved.contains(QString::fromUtf8("\n：Mallory")));

  answer = folder.filePath(QStringLiteral("board.png"));
  form1.SaveBoard1->trigger();
  const QImage board(answer, "PNG");
  ASSERT_EQ(board.size(), QSize(640, 480));
  // x 30 lies in the middle of the stroke. The row below is still white, so the line was saved one
  // pixel thick.
  EXPECT_EQ(board.pixel(30, 10), qRgb(0, 0, 0));
  EXPECT_EQ(board.pixel(30, 11), qRgb(255, 255, 255));

  // Cancelled: nothing written.
  answer.clear();
  form1.SaveLog1->trigger();
  // The two files are log.txt and board.png from the steps above.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);
  // Three captions for two files: the cancelled save asked its question too.
  EXPECT_EQ(captions, (std::vector<QString>{QString::fromUtf8("ログを保存…"), QString::fromUtf8("ﾎﾜｲﾄﾎﾞｰﾄﾞを保存…"),
                                            QString::fromUtf8("ログを保存…")}));

  // A file that cannot be written is told in the error box.
  answer = folder.filePath(QStringLiteral("missing/log.txt"));
  // The folder "missing" was never made, so the file cannot be opened. The box is modal, so its
  // answer is arranged before the save is triggered.
  BoxSeen seen;
  AnswerMessageBox(seen);
  form1.SaveLog1->trigger();
  EXPECT_TRUE(seen.shown);
  EXPECT_TRUE(seen.text.contains(answer));
}

TEST_F(ChatWindowTest, WhiteboardScrollsInASmallWindowIsCentredInALargeOneAndGrowsInWholeSteps) {
  form1.PageControl1->setCurrentWidget(form1.WhiteBoard);
  // Smaller than the 640 x 480 surface both ways, so both scroll bars get a range.
  form1.resize(400, 300);
  ASSERT_TRUE(WaitUntil([&] { return form1.WhiteBoard->Scroll->horizontalScrollBar()->maximum() > 0; }));
  EXPECT_GT(form1.WhiteBoard->Scroll->verticalScrollBar()->maximum(), 0);
  // Scrolled to the far corner, the pointer still lands on surface coordinates.
  form1.WhiteBoard->Scroll->horizontalScrollBar()->setValue(form1.WhiteBoard->Scroll->horizontalScrollBar()->maximum());
  form1.WhiteBoard->Scroll->verticalScrollBar()->setValue(form1.WhiteBoard->Scroll->verticalScrollBar()->maximum());
  // The positions are those of the image widget, not of the part in view, so x 632 below lies
  // between the two ends of the stroke.
  QTest::mousePress(form1.Image1, Qt::LeftButton, {}, QPoint(630, 470));
  QTest::mouseRelease(form1.Image1, Qt::LeftButton, {}, QPoint(635, 470));
  EXPECT_EQ(form1.Board().Image().pixel(632, 470), qRgb(0, 0, 0));

  form1.resize(1200, 900);
  QWidget* viewport = form1.WhiteBoard->Scroll->viewport();
  // Centred to the pixel: an odd margin leaves one pixel more on one side.
  const auto centred = [&] {
    // Compares the two centre points. The image must lie in the middle both across and down.
    const QPoint offset = form1.Image1->geometry().center() - viewport->rect().center();
    return std::abs(offset.x()) <= 1 && std::abs(offset.y()) <= 1;
  };
  // The new size reaches the viewport only after the resize call, so the centring is checked once
  // there is clear room around the image.
  ASSERT_TRUE(WaitUntil([&] { return viewport->width() > 640 + 100 && viewport->height() > 480 + 100; }));
  ASSERT_TRUE(WaitUntil(centred));
  EXPECT_EQ(form1.WhiteBoard->Scroll->horizontalScrollBar()->maximum(), 0);
  // 1200 x 900 has no room for 1280 x 960, and the surface grows only by whole factors, so it
  // stays at its own size.
  EXPECT_EQ(form1.Image1->size(), QSize(640, 480));

  // Room for twice the size: every surface pixel is a 2 x 2 square, and
  // pointer positions map back to the surface.
  form1.resize(2000, 1400);
  // Three times the size would need a height of 1440, more than the window's 1400, so the factor
  // stops at 2.
  ASSERT_TRUE(WaitUntil([&] { return form1.Image1->size() == QSize(1280, 960); }))
      << form1.WhiteBoard->Scroll->width() << "x" << form1.WhiteBoard->Scroll->height();
  ASSERT_TRUE(WaitUntil(centred));
  // Halved and rounded down, 201 and 101 give surface point 100, 50, and 221 gives 110. The stroke
  // covers x 100 to 109 and leaves out its end point, so pixel 110 stays white.
  QTest::mousePress(form1.Image1, Qt::LeftButton, {}, QPoint(201, 101));
  QTest::mouseRelease(form1.Image1, Qt::LeftButton, {}, QPoint(221, 101));
  EXPECT_EQ(form1.Board().Image().pixel(100, 50), qRgb(0, 0, 0));
  EXPECT_EQ(form1.Board().Image().pixel(109, 50), qRgb(0, 0, 0));
  EXPECT_EQ(form1.Board().Image().pixel(110, 50), qRgb(255, 255, 255));
  EXPECT_EQ(form1.WhiteBoard->Scroll->horizontalScrollBar()->maximum(), 0);
}

}  // namespace
}  // namespace yoriba
