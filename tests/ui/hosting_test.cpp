// Hosting from the menu ("ｽﾚを立てる") and closing the window, with the real
// room host on real sockets.

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>

#include <gtest/gtest.h>

#include "host/room_host.h"
#include "instance.h"
#include "protocol/fixed_texts.h"
#include "support/test_client.h"
#include "token/invite_link.h"
#include "token/token.h"
#include "ui/confirm_box.h"
#include "ui/copy_link_button.h"
#include "ui/room_token_bar.h"
#include "ui/texts.h"

namespace yoriba {
namespace {

using namespace test;  // the helpers that drive the widgets

// Its presence at the start of the message log serves as the sign that nothing has cleared or
// replaced the log.
const QString kInstructionStart = QString::fromUtf8(ui_texts::kInstructionLines[0]);
const QString kStopQuestion = QString::fromUtf8("まだ誰かいるみたいだけど強制あぼーんする？（´・ω・｀)");

// Each test gets its own window and its own port, so a room left open by one test cannot disturb
// the next.
class HostingTest : public testing::Test {
 protected:
  // Hosts on the loopback address with HostFromMenu's defaults: router port closed, no TLS, no web
  // page, own room not joined. A failed ASSERT leaves only this helper, not the test that called
  // it.
  void Host() {
    app.HostFromMenu(QStringLiteral("127.0.0.1"), QString::number(port));
    ASSERT_TRUE(form1.Server1->isChecked());
  }

  // A plain guest that has been greeted and is listed by the host.
  std::unique_ptr<test::TestClient> ListedGuest() {
    // Returns a value, so the checks below are EXPECT: a fatal ASSERT works only in a function
    // returning void.
    auto guest = std::make_unique<test::TestClient>(port);
    EXPECT_TRUE(guest->ReadLine());
    // Stopping and closing ask their question on account of listed guests, so a test that expects
    // the question must not go on before the roster has the name.
    EXPECT_TRUE(WaitUntil([&] { return !form1.Host().RosterNames().empty(); }));
    return guest;
  }

  // The order of these members matters: form1 refers into app, and port is read from reserved, so
  // each source has to be constructed first.
  Instance app;
  TForm1& form1 = app.form1;
  const test::ReservedPort reserved;
  const uint16_t port = reserved.Port();
};

TEST_F(HostingTest, StartingWritesThreeDebugLinesAndGreetsGuests) {
  form1.MsgLog->setPlainText(QStringLiteral("old text"));
  Host();
  EXPECT_TRUE(form1.Host().Active());
  EXPECT_EQ(form1.Host().ListenPort(), port);
  const QString log = form1.MsgLog->toPlainText();
  // One comparison covers two rules: the old text is kept, and the divider begins on a line of its
  // own although that text had no line break at its end.
  EXPECT_TRUE(log.startsWith(QStringLiteral("old text\n── "))) << log.toStdString();

  const QStringList lines = Lines(*form1.DbgLog);
  ASSERT_EQ(lines.size(), 4);  // three lines, each ended by a line break
  EXPECT_TRUE(lines[0].contains(QStringLiteral(" Machine:"))) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].contains(QStringLiteral(" SocketVer:"))) << lines[1].toStdString();
  EXPECT_TRUE(lines[2].contains(QStringLiteral(" Address:YR"))) << lines[2].toStdString();
  // The labels above are searched with a blank in front. As the line does not begin with a blank,
  // some text must stand before the label.
  EXPECT_FALSE(lines[0].startsWith(u' '));
  // PublishedToken() cuts the token out of the last address line: the label with its leading blank
  // is 9 characters long, so the token starts 9 past the match and runs to the line break.
  EXPECT_EQ(app.PublishedToken(), Screen(MakeToken("127.0.0.1", port, test::kTestTokenKey)));

  test::TestClient guest(port);
  const std::optional<std::string> greeting = guest.ReadLine();
  ASSERT_TRUE(greeting);
  // The bytes 81 46 are the full-width colon in Shift_JIS, so the greeting must open with the
  // host's voice between two colons. What follows the second colon is not compared.
  const std::string header = "\x81\x46" + std::string(kHostVoice) + "\x81\x46";
  EXPECT_EQ(greeting->substr(0, header.size()), header);
  // Hosting alone shows no chat: the log is filled only by joining.
  QTest::qWait(300);
  // The log was copied before the guest connected, so equality means that neither the guest nor
  // its greeting added a line.
  EXPECT_EQ(form1.MsgLog->toPlainText(), log);
}

TEST_F(HostingTest, TakenPortShowsTheSocketErrorAndNoMark) {
  test::HeldPort held;
  BoxSeen seen;
  // Has to be armed before HostFromMenu(), which does not return until its dialogs are closed.
  AnswerMessageBox(seen);
  app.HostFromMenu(QStringLiteral("127.0.0.1"), QString::number(held.Port()));
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.text, QString::fromUtf8(ui_texts::kPortInUseSentence) +
                           QStringLiteral("\nCould not bind socket. Address and port are already in use."));
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_EQ(seen.caption, QStringLiteral("Yoriba"));
  // Choosing a checkable item toggles it in Qt, so a failed start has to leave the mark off again.
  EXPECT_FALSE(form1.Server1->isChecked());
  EXPECT_FALSE(form1.Host().Active());
  EXPECT_TRUE(form1.MsgLog->toPlainText().startsWith(kInstructionStart));  // a room that did not open clears nothing
  EXPECT_TRUE(form1.DbgLog->toPlainText().isEmpty());
  EXPECT_FALSE(form1.statusBar()->isVisible());
}

TEST_F(HostingTest, PortThatIsNoPortIsRefusedWithTheRange) {
  struct Case {
    const char* name;
    const char* port;
    const char* message;
  };
  // "23a" fails as a number, while 0 and 99999 are numbers just outside or far outside 1 to 65535.
  // The message quotes the text in the first case and names the number in the others.
  const Case cases[] = {
      {"letters", "23a", "'23a' is not a valid integer value."},
      {"zero", "0", "Port 0 is not between 1 and 65535."},
      {"above the range", "99999", "Port 99999 is not between 1 and 65535."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh record for each case, so that a box seen in an earlier round cannot pass for this
    // one.
    BoxSeen seen;
    AnswerMessageBox(seen);
    app.HostFromMenu(QStringLiteral("127.0.0.1"), QString::fromUtf8(c.port));
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.text, QString::fromUtf8(ui_texts::kBadPortSentence) + u'\n' + QString::fromUtf8(c.message));
    EXPECT_FALSE(form1.Server1->isChecked());
    EXPECT_FALSE(form1.Host().Active());
    EXPECT_TRUE(form1.DbgLog->toPlainText().isEmpty());
    EXPECT_TRUE(form1.MsgLog->toPlainText().startsWith(kInstructionStart));
  }
}

TEST_F(HostingTest, HostingKeepsTheLogAndStartsTheRoomUnderADivider) {
  form1.MsgLog->setPlainText(QStringLiteral("the conversation so far"));
  app.HostFromMenu(QStringLiteral("127.0.0.1"), QString::number(port));
  ASSERT_TRUE(form1.Server1->isChecked());
  const QStringList lines = Lines(*form1.MsgLog);
  ASSERT_EQ(lines.size(), 3);  // the last line break's empty line at the end
  EXPECT_EQ(lines[0], QStringLiteral("the conversation so far"));
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("── ")));
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" ｽﾚを立てました (ﾎﾟｰﾄ %1) ──").arg(port))) << lines[1].toStdString();
}

TEST_F(HostingTest, MainWindowShowsTheRoomsTokenWhileHosting) {
  // The last argument turns the web page on; the router port stays closed and TLS stays off.
  app.HostFromMenu(QStringLiteral("127.0.0.1"), QString::number(port), false, Instance::Tls::kOff, true);
  ASSERT_TRUE(form1.Server1->isChecked());
  ASSERT_TRUE(form1.statusBar()->isVisible());
  // The field and the debug line hold the token as screen text, while Token() below gives the
  // bytes that MakeToken() returns.
  EXPECT_EQ(form1.TokenBar->TokenField->text(), app.PublishedToken());
  EXPECT_EQ(form1.TokenBar->Token(), MakeToken("127.0.0.1", port, test::kTestTokenKey));

  // Emptied first, so that text left from before cannot satisfy the check after the click.
  QGuiApplication::clipboard()->clear();
  QTest::mouseClick(form1.TokenBar->CopyButton, Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), Screen(InviteLink(form1.TokenBar->Token())));
  EXPECT_EQ(form1.TokenBar->CopyButton->text(), QString::fromUtf8("ｺﾋﾟｰしました"));
  // A room that takes web guests has their page's address at hand too.
  ASSERT_TRUE(form1.TokenBar->WebButton->isVisible());
  QTest::mouseClick(form1.TokenBar->WebButton, Qt::LeftButton);
  // The page is reached on the room's own port, and by plain http since TLS is off here.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("http://127.0.0.1:%1/").arg(port));

  form1.Server1->trigger();  // no guests: stops without a question
  EXPECT_FALSE(form1.Server1->isChecked());
  EXPECT_FALSE(form1.statusBar()->isVisible());
}

TEST_F(HostingTest, StoppingWithoutGuestsAsksNothing) {
  Host();
  // Two nets: a question asked through the confirmation function lands in app.questions, and a
  // modal window of another kind in none.seen.
  UnexpectedModals none;
  form1.Server1->trigger();
  EXPECT_TRUE(app.questions.empty());
  EXPECT_TRUE(none.seen.isEmpty());
  EXPECT_FALSE(form1.Server1->isChecked());
  EXPECT_FALSE(form1.Host().Active());
  // The braces are needed: TestClient(port) as a statement would declare a variable named port
  // instead of connecting.
  EXPECT_THROW(test::TestClient{port}, std::runtime_error);
}

TEST_F(HostingTest, StoppingWithGuestsAsksAndCancelKeepsTheRoom) {
  Host();
  auto guest = ListedGuest();
  // The confirmation function reads this flag at each call, so a test can refuse first and agree
  // later.
  app.confirmAnswer = false;
  form1.Server1->trigger();
  ASSERT_EQ(app.questions.size(), 1u);
  EXPECT_EQ(app.questions[0], kStopQuestion);
  EXPECT_TRUE(form1.Server1->isChecked());
  EXPECT_TRUE(form1.Host().Active());

  app.confirmAnswer = true;
  form1.Server1->trigger();
  EXPECT_EQ(app.questions.size(), 2u);
  EXPECT_FALSE(form1.Server1->isChecked());
  EXPECT_FALSE(form1.Host().Active());
  EXPECT_TRUE(guest->WaitClosed());
}

TEST_F(HostingTest, StopQuestionUsesTheConfirmationBox) {
  Host();
  auto guest = ListedGuest();
  // Replaces the recorder that Instance installed, so from here on the question opens a real box
  // and app.questions no longer grows.
  form1.SetConfirmation(AskConfirmation);
  BoxSeen seen;
  AnswerMessageBox(seen, QString::fromUtf8("キャンセル"));
  form1.Server1->trigger();
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.text, kStopQuestion);
  EXPECT_EQ(seen.caption, QString::fromUtf8("確認"));
  EXPECT_EQ(seen.icon, QMessageBox::Question);
  EXPECT_TRUE(form1.Server1->isChecked());

  AnswerMessageBox(seen, QStringLiteral("OK"));
  form1.Server1->trigger();
  EXPECT_FALSE(form1.Server1->isChecked());
}

TEST_F(HostingTest, ClosingWithGuestsAsksAndRefusalKeepsWindowAndRoom) {
  Host();
  auto guest = ListedGuest();
  app.confirmAnswer = false;
  // QWidget::close() returns false when the window refuses to close, which is how the cancelled
  // question shows itself here.
  EXPECT_FALSE(form1.close());
  EXPECT_TRUE(form1.isVisible());
  EXPECT_TRUE(form1.Host().Active());
  ASSERT_EQ(app.questions.size(), 1u);
  EXPECT_EQ(app.questions[0], kStopQuestion);
  // Expected to run out: the guest must still be connected after 200 ms.
  EXPECT_FALSE(guest->WaitClosed(std::chrono::milliseconds(200)));

  app.confirmAnswer = true;
  EXPECT_TRUE(form1.close());
  EXPECT_FALSE(form1.Host().Active());
  EXPECT_TRUE(guest->WaitClosed());
}

TEST_F(HostingTest, ClosingWithoutGuestsAsksNothing) {
  Host();
  UnexpectedModals none;
  EXPECT_TRUE(form1.close());
  // confirmAnswer is true by default, so the window would close even after a question. It is the
  // empty list that shows none was asked.
  EXPECT_TRUE(app.questions.empty());
  EXPECT_TRUE(none.seen.isEmpty());
  EXPECT_FALSE(form1.Host().Active());
}

TEST_F(HostingTest, HostingAgainAfterStopping) {
  Host();
  form1.Server1->trigger();
  // Must hold before hosting again, because choosing the item while a room is open stops that room
  // instead of opening the dialog.
  ASSERT_FALSE(form1.Server1->isChecked());
  Host();
  // Two starts with three lines each make 6, and the empty element after the last line break makes
  // 7.
  EXPECT_EQ(Lines(*form1.DbgLog).size(), 7);  // the log is never cleared
  test::TestClient guest(port);
  EXPECT_TRUE(guest.ReadLine());
}

}  // namespace
}  // namespace yoriba
