// Joining from the menu ("ｽﾚを開く") and leaving, through the join dialog.

#include <QListWidget>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include "guest/room_guest.h"
#include "host/room_host.h"
#include "instance.h"
#include "protocol/fixed_texts.h"
#include "support/fake_host.h"
#include "support/test_client.h"
#include "token/invite_link.h"
#include "token/token.h"
#include "ui/texts.h"

namespace yoriba {
namespace {

using namespace test;  // the helpers that drive the widgets

// Tests that leave the opening text alone look for this line first in the log, to show that
// joining or cancelling did not clear it.
const QString kInstructionStart = QString::fromUtf8(ui_texts::kInstructionLines[0]);

// A divider line of the message log that says what.
bool IsDivider(const QString& line, const QString& what) {
  // The text is looked for anywhere between the marks, so a caller may give the whole phrase with
  // address and port or just its beginning.
  return line.startsWith(QStringLiteral("── ")) && line.endsWith(QStringLiteral(" ──")) && line.contains(what);
}

class JoiningTest : public testing::Test {
 protected:
  QString TokenFor(std::string_view host, int32_t port) {
    // MakeToken() returns bytes; Screen() turns them into the text a user would see and type into
    // the dialog.
    return Screen(MakeToken(host, port, test::kTestTokenKey));
  }

  // Joins the stand-in host through the menu.
  void JoinFakeHost(const QString& nickname = QStringLiteral("Taro")) {
    app.JoinFromMenu(nickname, TokenFor("127.0.0.1", fake.Port()));
    ASSERT_TRUE(fake.Accept());
    ASSERT_TRUE(form1.Client1->isChecked());
  }

  Instance app;
  TForm1& form1 = app.form1;
  FakeHost fake;
};

TEST_F(JoiningTest, TokenJoinsWithTheNickname) {
  JoinFakeHost(QString::fromUtf8("ｼﾞｮﾝ"));
  // The nickname is the first line a guest sends, and it travels as Shift_JIS bytes, not as the
  // text typed in the dialog.
  EXPECT_EQ(fake.ReadLine(), Sjis(QString::fromUtf8("ｼﾞｮﾝ")));
  EXPECT_EQ(form1.Guest().Nickname, Sjis(QString::fromUtf8("ｼﾞｮﾝ")));
  // The instructions stay, above the room's divider.
  const QStringList lines = Lines(*form1.MsgLog);
  EXPECT_EQ(lines[0], kInstructionStart);
  // The log ends with a line break, so its last element is empty and the newest line is the one at
  // size - 2.
  EXPECT_TRUE(IsDivider(lines[lines.size() - 2], QStringLiteral("ｽﾚに入りました (127.0.0.1:%1)").arg(fake.Port())))
      << lines[lines.size() - 2].toStdString();
}

TEST_F(JoiningTest, ARoomThatRefusesTheJoinLeavesTheConversationAboveItsDivider) {
  // One known line replaces the instructions, which fixes the places below: 0 is the old text, 1
  // the divider, 2 the refusal, 3 the lost connection.
  form1.MsgLog->setPlainText(QStringLiteral("the conversation so far"));
  JoinFakeHost();
  // Sent just before the close, so the window has to show the host's reason first and report the
  // lost connection after it.
  fake.SendLine(kAccessBanned);
  fake.Close();
  ASSERT_TRUE(WaitUntil([&] { return !form1.Client1->isChecked(); }));
  const QStringList lines = Lines(*form1.MsgLog);
  ASSERT_GE(lines.size(), 4);
  EXPECT_EQ(lines[0], QStringLiteral("the conversation so far"));
  EXPECT_TRUE(IsDivider(lines[1], QStringLiteral("ｽﾚに入りました"))) << lines[1].toStdString();
  EXPECT_EQ(lines[2], Screen(kAccessBanned));
  EXPECT_TRUE(lines[3].endsWith(QString::fromUtf8(ui_texts::kConnectionLostLine))) << lines[3].toStdString();

  // Joining again adds a second divider under all of it.
  JoinFakeHost();
  const QStringList again = Lines(*form1.MsgLog);
  // The first four lines must be the very same as before: a second join may add to the log but not
  // rewrite it.
  EXPECT_EQ(again.mid(0, 4), lines.mid(0, 4));
  EXPECT_TRUE(IsDivider(again[again.size() - 2], QStringLiteral("ｽﾚに入りました"))) << again.join(u'\n').toStdString();
}

TEST_F(JoiningTest, LocalhostInTheTokenIsTheLoopback) {
  // The token carries the name instead of an address, and in capitals, so the test covers the case
  // of the letters as well.
  app.JoinFromMenu(QStringLiteral("Taro"), TokenFor("LOCALHOST", fake.Port()));
  ASSERT_TRUE(fake.Accept());
  EXPECT_EQ(fake.ReadLine(), "Taro");
  EXPECT_TRUE(form1.Client1->isChecked());
}

TEST_F(JoiningTest, EmptiedNicknameJoinsAsTheDefault) {
  // Retyping with an empty string deletes whatever name the dialog offered, so the default has to
  // come from the program and not from the field.
  app.JoinFromMenu(QString(), TokenFor("127.0.0.1", fake.Port()));
  ASSERT_TRUE(fake.Accept());
  EXPECT_EQ(fake.ReadLine(), std::string(kDefaultNickname));
  EXPECT_EQ(form1.Guest().Nickname, std::string(kDefaultNickname));
}

TEST_F(JoiningTest, TokenFieldTakesWhatPeoplePaste) {
  const std::string token = MakeToken("127.0.0.1", fake.Port(), test::kTestTokenKey);
  const QString link = Screen(InviteLink(token));
  struct Case {
    const char* name;
    QString field;
  };
  // The last case names letters and digits as characters to encode too, which percent-encoding
  // normally leaves alone. The token's leading "YR" thus arrives as "%59%52" and has to be decoded
  // before it can be recognised.
  const Case cases[] = {
      {"token", Screen(token)},
      {"link", link},
      {"link between blanks", QStringLiteral("  ") + link + QStringLiteral("  ")},
      {"link in quotes", u'"' + link + u'"'},
      {"link in Japanese quotes", QString::fromUtf8("「") + link + QString::fromUtf8("」")},
      {"link with every character percent-encoded",
       QStringLiteral("yoriba:") + QString::fromLatin1(QByteArray::fromStdString(token).toPercentEncoding("", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnexpectedModals none;
    app.JoinFromMenu(QStringLiteral("Taro"), c.field);
    ASSERT_TRUE(fake.Accept());
    EXPECT_EQ(fake.ReadLine(), "Taro");
    EXPECT_TRUE(form1.Client1->isChecked());
    EXPECT_TRUE(none.seen.isEmpty()) << none.seen.join(u'|').toStdString();
    // Ends the round without the leave question. The mark is cleared by hand, since choosing a
    // marked item would mean leaving and the next round needs the join dialog. setChecked() does
    // not trigger the item.
    form1.Guest().Disconnect();
    form1.Client1->setChecked(false);
  }
}

TEST_F(JoiningTest, TokenFieldWithALineBreakJoins) {
  // What a copy from a chat program brings: the link and the line's end.
  const QString link = Screen(InviteLink(MakeToken("127.0.0.1", fake.Port(), test::kTestTokenKey)));
  WhenModal<TForm3>([&](TForm3* dialog) {
    // Set directly instead of typed, so that the line breaks reach the field as they would from a
    // paste. The Return key then confirms the dialog in place of the button.
    dialog->Edit2->setText(QStringLiteral("\n") + link + QStringLiteral("\r\n"));
    QTest::keyClick(dialog->Edit2, Qt::Key_Return);
  });
  form1.Client1->trigger();
  ASSERT_TRUE(fake.Accept());
  EXPECT_TRUE(form1.Client1->isChecked());
}

TEST_F(JoiningTest, TokenThatNamesNoRoomShowsTheErrorBoxAndKeepsTheLog) {
  struct Case {
    const char* name;
    QString field;
    QString original;  // the line under the sentence
  };
  // The messages tell the stages apart: text that is no token at all, a prefix whose body is empty
  // or yields nothing, and a body that fails to decode. In "unexpected code($21)" the number is
  // the hexadecimal code of the exclamation mark.
  const Case cases[] = {
      {"garbage", QStringLiteral("XYZ"), QStringLiteral("'XYZ' is not a Yoriba invite link or connection token.")},
      {"empty", QString(), QStringLiteral("'' is not a Yoriba invite link or connection token.")},
      {"prefix alone", QStringLiteral("YR"), QStringLiteral("'YR' holds no address and port.")},
      {"body that decodes to nothing", QStringLiteral("YRA==="), QStringLiteral("'YRA===' holds no address and port.")},
      {"body that does not decode", QStringLiteral("YR!!!!"), QStringLiteral("unexpected code($21)")},
      {"body of a wrong size", QStringLiteral("YRabc"), QStringLiteral("unexpected size.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form1.MsgLog->setPlainText(QStringLiteral("the conversation so far"));
    BoxSeen seen;
    AnswerMessageBox(seen);
    app.JoinFromMenu(QStringLiteral("Taro"), c.field);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.text, QString::fromUtf8(ui_texts::kBadTokenSentence) + u'\n' + c.original);
    // Spelled out here as well, so that a change to the shared constant does not pass unnoticed.
    EXPECT_TRUE(seen.text.startsWith(QString::fromUtf8("ﾌｼｱﾅｻﾝが正しくありません")));
    EXPECT_EQ(seen.caption, QStringLiteral("Yoriba"));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_FALSE(form1.Client1->isChecked());
    EXPECT_FALSE(form1.Guest().Connected());
    EXPECT_EQ(form1.MsgLog->toPlainText(), QStringLiteral("the conversation so far"));
    EXPECT_FALSE(fake.Accept(std::chrono::milliseconds(50)));
  }
}

TEST_F(JoiningTest, RefusedConnectionSaysWhatToTryAndKeepsTheLog) {
  uint16_t closed;
  {
    FakeHost gone;
    closed = gone.Port();
  }
  form1.MsgLog->setPlainText(QStringLiteral("the conversation so far"));
  BoxSeen seen;
  AnswerMessageBox(seen);
  app.JoinFromMenu(QStringLiteral("Taro"), TokenFor("127.0.0.1", closed));
  ASSERT_TRUE(seen.shown);
  // 111 is Linux's number for a refused connection, so the expected text is tied to that platform.
  EXPECT_EQ(seen.text, QString::fromUtf8(ui_texts::kRefusedSentence) +
                           QStringLiteral("\nSocket Error # 111\nConnection refused."));
  EXPECT_FALSE(form1.Client1->isChecked());
  EXPECT_FALSE(form1.Guest().Connected());
  EXPECT_EQ(form1.MsgLog->toPlainText(), QStringLiteral("the conversation so far"));
}

TEST_F(JoiningTest, OwnRoomButtonWhileNotHostingChangesNothing) {
  UnexpectedModals none;
  app.JoinFromMenu(QStringLiteral("Taro"), QString(), FixedDialog::kYes);
  EXPECT_TRUE(none.seen.isEmpty());
  EXPECT_EQ(Lines(*form1.MsgLog)[0], kInstructionStart);
  // Still empty: the name typed into the dialog was not handed to the guest.
  EXPECT_EQ(form1.Guest().Nickname, "");
  EXPECT_FALSE(form1.Client1->isChecked());
}

TEST_F(JoiningTest, CancelChangesNothing) {
  // The token is good and the host is listening, so Cancel is the one thing that can prevent this
  // join.
  app.JoinFromMenu(QStringLiteral("Taro"), TokenFor("127.0.0.1", fake.Port()), FixedDialog::kCancel);
  EXPECT_EQ(Lines(*form1.MsgLog)[0], kInstructionStart);
  EXPECT_FALSE(form1.Client1->isChecked());
  EXPECT_FALSE(fake.Accept(std::chrono::milliseconds(100)));
}

TEST_F(JoiningTest, OwnRoomWhileHostingJoinsThroughTheLoopback) {
  const test::ReservedPort reserved;
  const uint16_t port = reserved.Port();
  app.HostFromMenu(QStringLiteral("127.0.0.1"), QString::number(port));
  ASSERT_TRUE(form1.Server1->isChecked());
  // The token field is not read for the own room.
  app.JoinFromMenu(QString::fromUtf8("ﾎｽﾄ"), QStringLiteral("not a token"), FixedDialog::kYes);
  EXPECT_TRUE(form1.Client1->isChecked());
  const std::string nickname = Sjis(QString::fromUtf8("ﾎｽﾄ"));
  // The join shows in several places: the host's roster, the window's list, the arrival line and
  // the debug line. They need not appear at the same moment, so each is waited for.
  ASSERT_TRUE(WaitUntil([&] {
    const std::vector<std::string> names = form1.Host().RosterNames();
    // Comparing the whole list also rules out a second entry for the same window.
    return names == std::vector<std::string>{nickname};
  }));
  ASSERT_TRUE(WaitUntil([&] { return form1.LoginUsr->count() == 1; }));
  EXPECT_EQ(form1.LoginUsr->item(0)->text(), QString::fromUtf8("ﾎｽﾄ"));
  ASSERT_TRUE(WaitUntil(
      [&] { return form1.MsgLog->toPlainText().contains(Screen(nickname + std::string(kArrivalSuffix))); }));
  ASSERT_TRUE(WaitUntil([&] { return form1.DbgLog->toPlainText().contains(QString::fromUtf8("Logging In ﾎｽﾄ")); }));

  // Stopping asks nothing: only the own connection is listed, and it
  // leaves with the room.
  app.confirmAnswer = false;
  // The answer is set to no, so if a question were asked the room would stay open and the mark
  // would stay on.
  form1.Server1->trigger();
  EXPECT_TRUE(app.questions.empty());
  EXPECT_FALSE(form1.Server1->isChecked());
}

TEST_F(JoiningTest, ATokenOfAnIpv6AddressJoinsARoomOverIpv6) {
  const test::ReservedPort reserved;
  const uint16_t port = reserved.Port();
  app.HostFromMenu(QStringLiteral("::1"), QString::number(port));
  ASSERT_TRUE(form1.Server1->isChecked());
  const QString token = app.PublishedToken();
  // The address goes into the token as plain "::1", without the brackets a web address would need.
  EXPECT_EQ(token, TokenFor("::1", port));
  // Uses the token like any other guest would, not the own-room button, so the IPv6 address really
  // is read back from it.
  app.JoinFromMenu(QStringLiteral("Taro"), token);
  EXPECT_TRUE(form1.Client1->isChecked());
  ASSERT_TRUE(WaitUntil([&] { return form1.Host().RosterNames() == std::vector<std::string>{"Taro"}; }));
  ASSERT_TRUE(WaitUntil([&] { return form1.LoginUsr->count() == 1; }));
}

TEST_F(JoiningTest, LeavingAsksAndCancelKeepsTheConnection) {
  JoinFakeHost();
  // Puts a name in the list, so that the empty list after leaving shows it was cleared and not
  // merely never filled.
  fake.SendLine("@CLIENTS:Taro");
  ASSERT_TRUE(WaitUntil([&] { return form1.LoginUsr->count() == 1; }));
  UnexpectedModals none(true);  // the join dialog must not open either
  app.confirmAnswer = false;
  form1.Client1->trigger();
  ASSERT_EQ(app.questions.size(), 1u);
  EXPECT_EQ(app.questions[0], QString::fromUtf8("ｽﾚから出る？（´・ω・｀)"));
  // Qt has already toggled the mark off when the question appears; a refusal has to put it back
  // on.
  EXPECT_TRUE(form1.Client1->isChecked());
  EXPECT_TRUE(form1.Guest().Connected());

  app.confirmAnswer = true;
  form1.Client1->trigger();
  EXPECT_TRUE(none.seen.isEmpty());
  EXPECT_FALSE(form1.Client1->isChecked());
  EXPECT_EQ(form1.LoginUsr->count(), 0);
  EXPECT_FALSE(form1.Guest().Connected());
  // This is the nickname from the join, still unread. Reading it first makes the next read show
  // what leaving itself sent.
  ASSERT_EQ(fake.ReadLine(), "Taro");
  EXPECT_EQ(fake.ReadRawLine(), std::nullopt);  // closed, no farewell line
}

TEST_F(JoiningTest, ConnectionEndingWhileTheLeaveQuestionIsOpen) {
  JoinFakeHost();
  // Takes the place of the recording function, so that the host can vanish in the middle of the
  // question and the user still answers yes.
  form1.SetConfirmation([&](const QString&) {
    fake.Close();
    // The poll runs on under the question and sees the close.
    EXPECT_TRUE(WaitUntil([&] { return !form1.Client1->isChecked(); }));
    return true;
  });
  form1.Client1->trigger();
  // Agreeing to leave a connection that is already gone must neither fail nor turn the mark on
  // again.
  EXPECT_FALSE(form1.Client1->isChecked());
  EXPECT_FALSE(form1.Guest().Connected());
}

TEST_F(JoiningTest, ClosingWhileJoinedWithoutHostingAsksNothing) {
  JoinFakeHost();
  UnexpectedModals none;
  // Only a hosted room with guests is worth a question; being a guest oneself does not hold the
  // window open.
  EXPECT_TRUE(form1.close());
  EXPECT_TRUE(app.questions.empty());
  EXPECT_TRUE(none.seen.isEmpty());
}

}  // namespace
}  // namespace yoriba
