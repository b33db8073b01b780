// The host and the join dialog, driven through their real fields and buttons.

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "token/token.h"
#include "token/token_key.h"
#include "ui/host_dialog.h"
#include "ui/join_dialog.h"
#include "ui/texts.h"
#include "instance.h"
#include "ui_test_support.h"

namespace yoriba {
namespace {

using test::AnswerMessageBox;
using test::BoxSeen;
using test::Screen;
using test::Sjis;
using test::WhenModal;

// The key form2 makes its tokens with. The tests build the expected tokens with it too, so both
// sides have to use the same one.
const std::string kKey(kDefaultTokenKey);

// Holds an owner window and both dialogs. GoogleTest builds a new fixture for each test, so typed
// text and ticks last from one opening to the next within a test but do not reach another test.
class DialogsTest : public testing::Test {
 protected:
  // The members are built before this body runs, so the dialogs exist before the owner has its
  // place on the screen.
  DialogsTest() {
    owner.setGeometry(200, 150, 625, 454);
    owner.show();
  }

  // Opens dialog and runs act inside it once it shows; returns its result.
  static int OpenAnd(FixedDialog& dialog, std::function<void(FixedDialog*)> act) {
    // act is handed over before Open, because Open comes back only with the dialog's result. That
    // also means act has to end the dialog, by a button, a key or close().
    WhenModal<FixedDialog>(std::move(act));
    return dialog.Open();
  }

  // Declared before the dialogs, which take its address, and so destroyed after them. A parent
  // widget deletes the children it still has, which must not happen to members of this class.
  QWidget owner;
  TForm2 form2{kKey, &owner};
  TForm3 form3{&owner};
};

// The widgets Tab visits from start on, as far as count.
std::vector<QWidget*> TabChain(QWidget* start, int count) {
  // start goes in without the test below and counts towards count.
  std::vector<QWidget*> chain{start};
  // The focus chain is a ring, so coming back to start ends the walk when there are fewer than
  // count widgets to find.
  for (QWidget* w = start->nextInFocusChain(); static_cast<int>(chain.size()) < count && w != start;
       w = w->nextInFocusChain()) {
    // Disabled widgets and labels stay in Qt's chain although Tab passes over them, so they are
    // left out here. TabFocus is tested as a bit because policies such as StrongFocus contain it.
    if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled()) chain.push_back(w);
  }
  return chain;
}

// The dialog is never opened here, so these are the values it has straight after construction. A
// change to its rows needs the sizes, the positions and the Tab order below changed together.
TEST_F(DialogsTest, HostDialogLayout) {
  EXPECT_EQ(form2.windowTitle(), QString::fromUtf8("ｽﾚを立てる"));
  // Rows below the buttons for the router's port, TLS, the web and joining.
  EXPECT_EQ(form2.size(), QSize(321, 217));
  // Equal minimum and maximum sizes keep the user from resizing the window.
  EXPECT_EQ(form2.minimumSize(), form2.maximumSize());
  // The result is zero only if neither of the two buttons is asked for.
  EXPECT_FALSE(form2.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(form2.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(form2.Label2->text(), QString::fromUtf8("ｸﾞﾛｰﾊﾞﾙIP :"));
  EXPECT_EQ(form2.Label2->pos(), QPoint(8, 11));
  EXPECT_EQ(form2.Label1->text(), QString::fromUtf8("ﾎﾟｰﾄ :"));
  EXPECT_EQ(form2.Label1->pos(), QPoint(222, 11));
  EXPECT_EQ(form2.Label3->text(), QString::fromUtf8("ﾌｼｱﾅｻﾝ :"));
  EXPECT_EQ(form2.Label3->pos(), QPoint(8, 43));
  EXPECT_EQ(form2.Edit2->geometry(), QRect(72, 8, 145, 20));
  EXPECT_EQ(form2.Edit2->text(), QString());
  EXPECT_EQ(form2.Edit1->geometry(), QRect(256, 8, 57, 20));
  EXPECT_EQ(form2.Edit1->text(), QStringLiteral("4000"));  // a port any user may open
  // The port label sits between the two fields, and five digits fit the
  // port field (its frame and margins take a few pixels on each side).
  EXPECT_GE(form2.Label1->geometry().left(), form2.Edit2->geometry().right());
  EXPECT_LE(form2.Label1->geometry().right(), form2.Edit1->geometry().left());
  EXPECT_LE(form2.Edit1->fontMetrics().horizontalAdvance(QStringLiteral("65535")) + 12, form2.Edit1->width());
  EXPECT_EQ(form2.Edit3->geometry(), QRect(72, 40, 145, 20));
  EXPECT_TRUE(form2.Edit3->isReadOnly());
  EXPECT_EQ(form2.Button4->geometry(), QRect(222, 37, 91, 25));
  EXPECT_EQ(form2.Button4->text(), QString::fromUtf8("ﾘﾝｸをｺﾋﾟｰ"));
  EXPECT_FALSE(form2.Button4->isEnabled());  // no token yet
  EXPECT_EQ(form2.Button3->geometry(), QRect(8, 72, 147, 25));
  EXPECT_EQ(form2.Button3->text(), QString::fromUtf8("ﾌｼｱﾅｻﾝを作る"));
  EXPECT_EQ(form2.Button1->geometry(), QRect(160, 72, 75, 25));
  EXPECT_EQ(form2.Button1->text(), QString::fromUtf8("おｋ"));
  EXPECT_EQ(form2.Button2->geometry(), QRect(240, 72, 75, 25));
  EXPECT_EQ(form2.Button2->text(), QString::fromUtf8("やめる"));
  EXPECT_TRUE(form2.Button1->isDefault());
  EXPECT_FALSE(form2.Button2->isDefault());
  // The five boxes are 20 high and start 22 apart, from 102 to 190. The last one ends at 210,
  // which leaves 7 of the dialog's 217, so a further row needs a taller dialog.
  EXPECT_EQ(form2.CheckBox1->geometry(), QRect(8, 102, 305, 20));
  EXPECT_EQ(form2.CheckBox1->text(), QString::fromUtf8("ﾙｰﾀｰのﾎﾟｰﾄを開ける (UPnP)"));
  EXPECT_TRUE(form2.CheckBox1->isChecked());
  EXPECT_EQ(form2.CheckBox2->geometry(), QRect(8, 124, 305, 20));
  EXPECT_EQ(form2.CheckBox2->text(), QString::fromUtf8("暗号化する (TLS)"));
  EXPECT_TRUE(form2.CheckBox2->isChecked());
  EXPECT_EQ(form2.CheckBox3->geometry(), QRect(8, 146, 305, 20));
  EXPECT_EQ(form2.CheckBox3->text(), QString::fromUtf8("暗号化していない接続を断る"));
  EXPECT_FALSE(form2.CheckBox3->isChecked());
  EXPECT_EQ(form2.CheckBox4->geometry(), QRect(8, 168, 305, 20));
  EXPECT_EQ(form2.CheckBox4->text(), QString::fromUtf8("ブラウザからの参加を受け付ける"));
  EXPECT_TRUE(form2.CheckBox4->isChecked());
  EXPECT_EQ(form2.CheckBox5->geometry(), QRect(8, 190, 305, 20));
  EXPECT_EQ(form2.CheckBox5->text(), QString::fromUtf8("立てたｽﾚに自分も入る"));
  EXPECT_TRUE(form2.CheckBox5->isChecked());
  // Row by row, as the dialog reads; the copy button waits for a token.
  EXPECT_EQ(TabChain(form2.Edit2, 11),
            (std::vector<QWidget*>{form2.Edit2, form2.Edit1, form2.Edit3, form2.Button3, form2.Button1,
                                   form2.Button2, form2.CheckBox1, form2.CheckBox2, form2.CheckBox3,
                                   form2.CheckBox4, form2.CheckBox5}));
}

// Same width, margins and button row as the host dialog: the fields end at 72 + 241 = 313, as the
// port field does there with 256 + 57, which leaves 8 on the right.
TEST_F(DialogsTest, JoinDialogLayout) {
  EXPECT_EQ(form3.windowTitle(), QString::fromUtf8("ｽﾚを開く"));
  EXPECT_EQ(form3.size(), QSize(321, 105));
  EXPECT_EQ(form3.minimumSize(), form3.maximumSize());
  EXPECT_EQ(form3.Label1->text(), QString::fromUtf8("ｺﾃ :"));
  EXPECT_EQ(form3.Label1->pos(), QPoint(8, 11));
  EXPECT_EQ(form3.Label2->text(), QString::fromUtf8("ﾌｼｱﾅｻﾝ :"));
  EXPECT_EQ(form3.Label2->pos(), QPoint(8, 43));
  EXPECT_EQ(form3.Edit1->geometry(), QRect(72, 8, 241, 20));
  EXPECT_EQ(form3.Edit1->text(), QString::fromUtf8("名無しさん"));
  EXPECT_EQ(form3.Edit2->geometry(), QRect(72, 40, 241, 20));
  EXPECT_FALSE(form3.Edit2->isReadOnly());
  EXPECT_EQ(form3.Button3->geometry(), QRect(8, 72, 147, 25));
  EXPECT_EQ(form3.Button3->text(), QString::fromUtf8("ｼﾞｻｸｼﾞｴﾝする"));
  EXPECT_EQ(form3.Button1->geometry(), QRect(160, 72, 75, 25));
  EXPECT_EQ(form3.Button2->geometry(), QRect(240, 72, 75, 25));
  EXPECT_TRUE(form3.Button1->isDefault());
  EXPECT_FALSE(form3.Button2->isDefault());
  EXPECT_EQ(TabChain(form3.Edit1, 5), (std::vector<QWidget*>{form3.Edit1, form3.Edit2, form3.Button3,
                                                             form3.Button1, form3.Button2}));
}

// Gives widget the keyboard focus, as a click or Tab would, then presses key.
void PressIn(QWidget* widget, Qt::Key key) {
  widget->setFocus(Qt::OtherFocusReason);
  // A widget has the focus only while its window is active, and that can come a little later than
  // the call. What Enter does depends on the focused button, so the key waits for it.
  EXPECT_TRUE(test::WaitUntil([widget] { return widget->hasFocus(); }));
  QTest::keyClick(widget, key);
}

// One row of the two result tests. act gets both dialogs so that one type serves both tables; a
// row uses just the dialog it is about.
struct ResultCase {
  const char* name;
  std::function<void(TForm2&, TForm3&)> act;  // acts on the open dialog
  // What Open has to return: 1 for Button1, 2 for Button2, closing or Escape, and 6 for the join
  // dialog's Button3.
  int result;
};

// Enter in a field acts as the default Button1, but on a focused button it presses that button.
// Escape gives 2 wherever the focus is. The rows share form2, so the token made in the middle of
// the table is still there for the later ones. No row types an address, so OK takes an empty one.
TEST_F(DialogsTest, HostDialogResults) {
  const ResultCase cases[] = {
      {"OkButton", [](TForm2& d, TForm3&) { QTest::mouseClick(d.Button1, Qt::LeftButton); }, 1},
      {"CancelButton", [](TForm2& d, TForm3&) { QTest::mouseClick(d.Button2, Qt::LeftButton); }, 2},
      {"EnterInAddress", [](TForm2& d, TForm3&) { PressIn(d.Edit2, Qt::Key_Return); }, 1},
      {"EnterInPort", [](TForm2& d, TForm3&) { PressIn(d.Edit1, Qt::Key_Return); }, 1},
      {"KeypadEnterInPort", [](TForm2& d, TForm3&) { PressIn(d.Edit1, Qt::Key_Enter); }, 1},
      {"EnterInToken", [](TForm2& d, TForm3&) { PressIn(d.Edit3, Qt::Key_Return); }, 1},
      {"EnterOnOkButton", [](TForm2& d, TForm3&) { PressIn(d.Button1, Qt::Key_Return); }, 1},
      {"EnterOnCancelButton", [](TForm2& d, TForm3&) { PressIn(d.Button2, Qt::Key_Return); }, 2},
      {"EnterOnMakeTokenButtonStaysOpen",
       [](TForm2& d, TForm3&) {
         PressIn(d.Button3, Qt::Key_Return);
         // Runs the event loop for a moment, so that a close set off by Enter would have taken
         // effect before the dialog is found open.
         QTest::qWait(50);
         EXPECT_TRUE(d.isVisible());
         EXPECT_FALSE(d.Edit3->text().isEmpty());
         // The dialog still has to be ended for Open to return, and this Enter gives the row its
         // result of 1.
         PressIn(d.Edit2, Qt::Key_Return);
       },
       1},
      {"CloseButton", [](TForm2& d, TForm3&) { d.close(); }, 2},
      {"EscapeInAddress", [](TForm2& d, TForm3&) { PressIn(d.Edit2, Qt::Key_Escape); }, 2},
      {"EscapeInPort", [](TForm2& d, TForm3&) { PressIn(d.Edit1, Qt::Key_Escape); }, 2},
      {"EscapeInToken", [](TForm2& d, TForm3&) { PressIn(d.Edit3, Qt::Key_Escape); }, 2},
      {"EscapeOnOkButton", [](TForm2& d, TForm3&) { PressIn(d.Button1, Qt::Key_Escape); }, 2},
  };
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OpenAnd(form2, [&](FixedDialog*) { c.act(form2, form3); }), c.result);
    // The next row opens the same dialog again, so it must be hidden by now.
    EXPECT_FALSE(form2.isVisible());
  }
}

// No row types a token, so OK closes the dialog with 1 without one having been entered; the dialog
// itself does not insist on it.
TEST_F(DialogsTest, JoinDialogResults) {
  const ResultCase cases[] = {
      {"OkButton", [](TForm2&, TForm3& d) { QTest::mouseClick(d.Button1, Qt::LeftButton); }, 1},
      {"CancelButton", [](TForm2&, TForm3& d) { QTest::mouseClick(d.Button2, Qt::LeftButton); }, 2},
      {"OwnRoomButton", [](TForm2&, TForm3& d) { QTest::mouseClick(d.Button3, Qt::LeftButton); }, 6},
      {"EnterInNickname", [](TForm2&, TForm3& d) { PressIn(d.Edit1, Qt::Key_Return); }, 1},
      {"EnterInToken", [](TForm2&, TForm3& d) { PressIn(d.Edit2, Qt::Key_Return); }, 1},
      {"KeypadEnterInToken", [](TForm2&, TForm3& d) { PressIn(d.Edit2, Qt::Key_Enter); }, 1},
      {"EnterOnCancelButton", [](TForm2&, TForm3& d) { PressIn(d.Button2, Qt::Key_Return); }, 2},
      {"EnterOnOwnRoomButton", [](TForm2&, TForm3& d) { PressIn(d.Button3, Qt::Key_Return); }, 6},
      {"EnterOnOkButton", [](TForm2&, TForm3& d) { PressIn(d.Button1, Qt::Key_Return); }, 1},
      {"CloseButton", [](TForm2&, TForm3& d) { d.close(); }, 2},
      {"EscapeInNickname", [](TForm2&, TForm3& d) { PressIn(d.Edit1, Qt::Key_Escape); }, 2},
      {"EscapeInToken", [](TForm2&, TForm3& d) { PressIn(d.Edit2, Qt::Key_Escape); }, 2},
      {"EscapeOnOwnRoomButton", [](TForm2&, TForm3& d) { PressIn(d.Button3, Qt::Key_Escape); }, 2},
  };
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OpenAnd(form3, [&](FixedDialog*) { c.act(form2, form3); }), c.result);
  }
}

TEST_F(DialogsTest, GetPortTrimsAndParses) {
  struct Case {
    const char* name;
    const char* field;
    int32_t port;
  };
  // A leading zero does not mean octal: "023" is 23, not 19. "$" and "0x" both mean hexadecimal,
  // so 17 there is 1 * 16 + 7 = 23.
  const Case cases[] = {
      {"Blanks", " 23 ", 23}, {"LeadingZero", "023", 23}, {"Dollar", "$17", 23},
      {"ZeroX", "0x17", 23},  {"Tab", "\t23\t", 23},     {"Highest", "65535", 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form2.Edit1->setText(QString::fromUtf8(c.field));
    EXPECT_EQ(form2.GetPort(), c.port);
  }
}

// GetPort throws for two reasons: text that is no number, and a number outside 1 to 65535. It
// trims before it parses, so a field of blanks gives the same message as an empty one, while a
// blank between digits stays and is quoted.
TEST_F(DialogsTest, GetPortErrorNamesTheTrimmedText) {
  struct Case {
    const char* name;
    const char* field;
    const char* message;
  };
  // Full-width digits do not count as digits. The message quotes them as two bytes each, not in
  // the UTF-8 the field was filled from.
  const Case cases[] = {
      {"Empty", "", "'' is not a valid integer value"},
      {"BlanksOnly", "   ", "'' is not a valid integer value"},
      {"TrailingLetter", "23a", "'23a' is not a valid integer value"},
      {"InnerBlank", " 2 3 ", "'2 3' is not a valid integer value"},
      {"FullWidthDigits", "２３", "'\x82\x51\x82\x52' is not a valid integer value"},
      {"Negative", "-1", "Port -1 is not between 1 and 65535"},
      {"Zero", "0", "Port 0 is not between 1 and 65535"},
      {"AboveRange", "65536", "Port 65536 is not between 1 and 65535"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form2.Edit1->setText(QString::fromUtf8(c.field));
    try {
      form2.GetPort();
      // Without this a call that does not throw would pass unnoticed. It records the failure and
      // lets the remaining rows run.
      ADD_FAILURE() << "no error";
    } catch (const std::exception& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

TEST_F(DialogsTest, AccessorsTrimOnlyBytesUpToBlank) {
  form2.Edit2->setText(QStringLiteral("  203.0.113.5 \t"));
  EXPECT_EQ(form2.GetGlobalIP(), "203.0.113.5");
  form3.Edit1->setText(QString::fromUtf8("  名無しさん  "));
  // The nickname comes out in the encoding Sjis makes, not in UTF-8, so the expected text has to
  // be converted as well.
  EXPECT_EQ(form3.GetNickname(), Sjis(QString::fromUtf8("名無しさん")));
  form3.Edit1->setText(QString::fromUtf8("　名無しさん　"));  // full-width blanks stay
  EXPECT_EQ(form3.GetNickname(), Sjis(QString::fromUtf8("　名無しさん　")));
  form3.Edit2->setText(QStringLiteral(" YRabc "));
  EXPECT_EQ(form3.GetToken(), "YRabc");
}

TEST_F(DialogsTest, MakeTokenButtonShowsTheTokenOfTheFieldsAtThatMoment) {
  const QString token23 = Screen(MakeToken("127.0.0.1", 23, kKey));
  const QString token24 = Screen(MakeToken("127.0.0.1", 24, kKey));
  // If the two ports gave equal tokens, the checks below could not tell whether the token had
  // followed the port.
  ASSERT_NE(token23, token24);
  form2.Edit1->setText(QStringLiteral("23"));
  OpenAnd(form2, [&](FixedDialog*) {
    QTest::keyClicks(form2.Edit2, QStringLiteral("127.0.0.1"));
    QTest::mouseClick(form2.Button3, Qt::LeftButton);
    EXPECT_EQ(form2.Edit3->text(), token23);
    EXPECT_TRUE(form2.isVisible());  // the dialog stays open
    // Pressing again with the same fields gives the same token, so nothing random goes into it.
    QTest::mouseClick(form2.Button3, Qt::LeftButton);
    EXPECT_EQ(form2.Edit3->text(), token23);

    // Once made, it follows the port as typed.
    form2.Edit1->selectAll();
    // The old port is selected, so the first key replaces it: the field goes from 23 to 2 to 24,
    // and the token must match the last state without another press of the button.
    QTest::keyClicks(form2.Edit1, QStringLiteral("24"));
    EXPECT_EQ(form2.Edit3->text(), token24);
    QTest::keyClick(form2.Button3, Qt::Key_Space);
    EXPECT_EQ(form2.Edit3->text(), token24);
    EXPECT_TRUE(form2.isVisible());
    QTest::mouseClick(form2.Button2, Qt::LeftButton);
  });
}

// CheckBox2 is ticked from the start, so the first token made here is already the one with the
// fingerprint.
TEST_F(DialogsTest, TlsCheckBoxPicksTheTokenThatPinsTheHostKey) {
  const std::string fingerprint = "Zm9vYmFy-_0123456789abcdefghijklmnopqrstuvw";
  // The lambda refers to the local fingerprint, and form2 outlives it as a member of the fixture,
  // so no token may be asked for once the test body has ended.
  form2.UseHostKey([&] { return fingerprint; });
  form2.Edit1->setText(QStringLiteral("23"));
  OpenAnd(form2, [&](FixedDialog*) {
    QTest::keyClicks(form2.Edit2, QStringLiteral("127.0.0.1"));
    QTest::mouseClick(form2.Button3, Qt::LeftButton);
    EXPECT_EQ(form2.Edit3->text(), Screen(MakeSecureToken("127.0.0.1", 23, fingerprint, kKey)));
    EXPECT_TRUE(form2.GetTls());
    EXPECT_FALSE(form2.GetRefusePlain());
    EXPECT_TRUE(form2.CheckBox3->isEnabled());
    // A check box reacts on its mark and its text, not over its full width of 305. The middle
    // could lie past the text, so the click goes near the left edge, at half the height of 20.
    QTest::mouseClick(form2.CheckBox3, Qt::LeftButton, {}, QPoint(8, 10));
    EXPECT_TRUE(form2.GetRefusePlain());

    // Without TLS there is nothing to refuse, and the token is the plain one.
    QTest::mouseClick(form2.CheckBox2, Qt::LeftButton, {}, QPoint(8, 10));
    EXPECT_FALSE(form2.GetTls());
    EXPECT_FALSE(form2.CheckBox3->isEnabled());
    // CheckBox3 was ticked just before, yet GetRefusePlain says no as long as TLS is off.
    EXPECT_FALSE(form2.GetRefusePlain());
    QTest::mouseClick(form2.Button3, Qt::LeftButton);
    EXPECT_EQ(form2.Edit3->text(), Screen(MakeToken("127.0.0.1", 23, kKey)));
    QTest::mouseClick(form2.CheckBox2, Qt::LeftButton, {}, QPoint(8, 10));
    QTest::mouseClick(form2.CheckBox3, Qt::LeftButton, {}, QPoint(8, 10));
    QTest::mouseClick(form2.Button2, Qt::LeftButton);
  });
}

TEST_F(DialogsTest, MakeTokenWithBadPortShowsTheErrorAndKeepsTheToken) {
  form2.Edit2->setText(QStringLiteral("127.0.0.1"));
  form2.Edit1->setText(QStringLiteral("23"));
  // Makes the first token by calling the button's handler directly, with the dialog still closed.
  form2.Button3Click();
  const QString before = form2.Edit3->text();
  ASSERT_FALSE(before.isEmpty());
  BoxSeen seen;
  OpenAnd(form2, [&](FixedDialog*) {
    form2.Edit1->setText(QString());
    // Set up before the click, because the message box opens while the click is being handled and
    // has to be answered from there.
    AnswerMessageBox(seen);
    QTest::mouseClick(form2.Button3, Qt::LeftButton);
    EXPECT_TRUE(form2.isVisible());
    QTest::mouseClick(form2.Button2, Qt::LeftButton);
  });
  EXPECT_TRUE(seen.shown);
  // The error from GetPort goes on a line of its own under the general sentence, with a full stop
  // added.
  EXPECT_EQ(seen.text, QString::fromUtf8(ui_texts::kBadPortSentence) + QStringLiteral("\n'' is not a valid integer value."));
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  // The port was emptied with setText, which leaves the token alone; typing, as in the next part,
  // does not.
  EXPECT_EQ(form2.Edit3->text(), before);

  // A port out of range makes no token either.
  BoxSeen range;
  OpenAnd(form2, [&](FixedDialog*) {
    // Typed digit by digit, 9 to 9999 are ports that make a token. The fifth digit gives 99999,
    // above 65535, and the token field is emptied.
    test::Instance::Retype(form2.Edit1, QStringLiteral("99999"));
    AnswerMessageBox(range);
    QTest::mouseClick(form2.Button3, Qt::LeftButton);
    QTest::mouseClick(form2.Button2, Qt::LeftButton);
  });
  EXPECT_TRUE(range.text.endsWith(QStringLiteral("\nPort 99999 is not between 1 and 65535."))) << range.text.toStdString();
  // The token followed the typing until the port stopped making one.
  EXPECT_EQ(form2.Edit3->text(), QString());
}

// Ticking a box after the token was made remakes it, so that the link
// copied is never an old one; Enter still means OK after the token's button.
TEST_F(DialogsTest, TheTokenFollowsTheBoxesAndEnterStillConfirms) {
  const std::string fingerprint = "Zm9vYmFy-_0123456789abcdefghijklmnopqrstuvw";
  form2.UseHostKey([&] { return fingerprint; });
  form2.Edit1->setText(QStringLiteral("23"));
  // TLS is off before the first token is made, so the tick further down has a plain token to
  // change.
  form2.CheckBox2->setChecked(false);
  const int result = OpenAnd(form2, [&](FixedDialog*) {
    QTest::keyClicks(form2.Edit2, QStringLiteral("127.0.0.1"));
    QTest::mouseClick(form2.Button3, Qt::LeftButton);
    EXPECT_EQ(form2.Edit3->text(), Screen(MakeToken("127.0.0.1", 23, kKey)));
    QTest::mouseClick(form2.CheckBox2, Qt::LeftButton, {}, QPoint(8, 10));
    const QString secure = Screen(MakeSecureToken("127.0.0.1", 23, fingerprint, kKey));
    EXPECT_EQ(form2.Edit3->text(), secure);
    QTest::mouseClick(form2.CheckBox3, Qt::LeftButton, {}, QPoint(8, 10));
    // Refusing plain connections is not part of the token, so this box leaves it as it was.
    EXPECT_EQ(form2.Edit3->text(), secure);
    QTest::keyClicks(form2.Edit2, QStringLiteral("0"));
    EXPECT_EQ(form2.Edit3->text(), Screen(MakeSecureToken("127.0.0.10", 23, fingerprint, kKey)));
    QTest::mouseClick(form2.Button3, Qt::LeftButton);
    // Making the token hands the focus on to Button1. If it stayed on Button3, Enter would make
    // the token again instead of confirming.
    ASSERT_TRUE(test::WaitUntil([&] { return form2.Button1->hasFocus(); }));
    QTest::keyClick(form2.Button1, Qt::Key_Return);
  });
  EXPECT_EQ(result, FixedDialog::kOk);
}

TEST_F(DialogsTest, CopyLinkButtonCopiesTheTokenShownAsAnInviteLink) {
  // A known text shows that the disabled button left the clipboard alone, which an empty clipboard
  // could not show as clearly.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  OpenAnd(form2, [&](FixedDialog*) {
    QTest::keyClicks(form2.Edit2, QStringLiteral("192.168.0.10"));
    form2.Edit1->selectAll();
    QTest::keyClicks(form2.Edit1, QStringLiteral("8080"));
    QTest::mouseClick(form2.Button4, Qt::LeftButton);  // disabled: nothing to copy yet
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    QTest::mouseClick(form2.Button3, Qt::LeftButton);
    ASSERT_TRUE(form2.Button4->isEnabled());
    // Now that it is enabled, Button4 takes its place between the token and Button3, where the
    // layout test found nothing.
    EXPECT_EQ(TabChain(form2.Edit3, 3), (std::vector<QWidget*>{form2.Edit3, form2.Button4, form2.Button3}));
    QTest::mouseClick(form2.Button4, Qt::LeftButton);
    EXPECT_TRUE(form2.isVisible());  // the dialog stays open
    // It says so for a moment.
    EXPECT_EQ(form2.Button4->text(), QString::fromUtf8("ｺﾋﾟｰしました"));
    // The label goes back after kCopiedShownMs; the further 3000 ms are room for a slow machine.
    EXPECT_TRUE(test::WaitUntil([&] { return form2.Button4->text() == QString::fromUtf8("ﾘﾝｸをｺﾋﾟｰ"); },
                                std::chrono::milliseconds(CopyLinkButton::kCopiedShownMs + 3000)));
    QTest::mouseClick(form2.Button2, Qt::LeftButton);
  });
  // The token "YRcVly3tHWuB7QfkFASmgwODA=" with its "=" encoded.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("yoriba:YRcVly3tHWuB7QfkFASmgwODA%3D"));
}

TEST_F(DialogsTest, AnIpv6AddressGoesIntoTheTokenWithOrWithoutBrackets) {
  // Made from the address without brackets, so the second round passes only if the dialog takes
  // them off before it makes the token.
  const QString expected = Screen(MakeToken("2001:db8::1", 4000, kKey));
  for (const char* typed : {"2001:db8::1", "[2001:db8::1]"}) {
    SCOPED_TRACE(typed);
    const int result = OpenAnd(form2, [&](FixedDialog*) {
      // The field keeps its text between openings, so without this the second address would be
      // added to the first.
      form2.Edit2->clear();
      QTest::keyClicks(form2.Edit2, QString::fromUtf8(typed));
      form2.Edit1->selectAll();
      QTest::keyClicks(form2.Edit1, QStringLiteral("4000"));
      QTest::mouseClick(form2.Button3, Qt::LeftButton);
      EXPECT_EQ(form2.Edit3->text(), expected);
      QTest::mouseClick(form2.Button1, Qt::LeftButton);
    });
    EXPECT_EQ(result, FixedDialog::kOk);
  }
}

TEST_F(DialogsTest, AZoneIdIsRefusedByTheTokenButtonAndByOk) {
  for (const char* typed : {"fe80::1%eth0", "[fe80::1%eth0]"}) {
    SCOPED_TRACE(typed);
    // Starts the round without a token, so the empty field checked below means that the button
    // made none.
    form2.Edit3->clear();
    BoxSeen byToken;
    BoxSeen byOk;
    const int result = OpenAnd(form2, [&](FixedDialog*) {
      form2.Edit2->clear();
      QTest::keyClicks(form2.Edit2, QString::fromUtf8(typed));
      AnswerMessageBox(byToken);
      QTest::mouseClick(form2.Button3, Qt::LeftButton);
      EXPECT_EQ(form2.Edit3->text(), QString());
      // The token button and OK each show a box of their own, and each needs its answer set up
      // first.
      AnswerMessageBox(byOk);
      QTest::mouseClick(form2.Button1, Qt::LeftButton);
      EXPECT_TRUE(form2.isVisible());  // OK did not close it
      QTest::mouseClick(form2.Button2, Qt::LeftButton);
    });
    EXPECT_EQ(result, FixedDialog::kCancel);
    // The message quotes the address as typed, so in the second round the brackets are in it too.
    const QString message = QString::fromUtf8(ui_texts::kZoneIdRefused) + " '" + typed + "'";
    EXPECT_EQ(byToken.text, message);
    EXPECT_EQ(byOk.text, message);
    EXPECT_EQ(byOk.icon, QMessageBox::Critical);
  }
}

TEST_F(DialogsTest, MakeTokenWithEmptyAddress) {
  form2.Button3Click();
  // An empty address is not refused. CheckBox2 is ticked, but this form2 was given no host key, so
  // the token is the plain one, with the port the field starts with.
  EXPECT_EQ(form2.Edit3->text(), Screen(MakeToken("", 4000, kKey)));
}

TEST_F(DialogsTest, JoinDialogOpensWithTheNicknameSelected) {
  // The second round shows that focus and selection are set at every opening, not just at the
  // first.
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    form3.Edit2->setFocus();  // wherever the focus was left
    OpenAnd(form3, [&](FixedDialog*) {
      EXPECT_TRUE(form3.Edit1->hasFocus());
      // Goes to whatever has the focus, without selecting first. If the name were not selected,
      // the old one would remain beside the new: in the second round the field would read the name
      // twice.
      test::TypeText(QApplication::focusWidget(), QString::fromUtf8("ゆき"));
      EXPECT_EQ(form3.Edit1->text(), QString::fromUtf8("ゆき"));
      QTest::mouseClick(form3.Button2, Qt::LeftButton);
    });
  }
}

TEST_F(DialogsTest, FieldsAreKeptBetweenOpenings) {
  OpenAnd(form2, [&](FixedDialog*) {
    QTest::keyClicks(form2.Edit2, QStringLiteral("198.51.100.7"));
    form2.Edit1->selectAll();
    QTest::keyClicks(form2.Edit1, QStringLiteral("8080"));
    QTest::mouseClick(form2.Button3, Qt::LeftButton);
    QTest::mouseClick(form2.Button2, Qt::LeftButton);
  });
  // Read after Button2 closed the dialog: cancelling does not take back what was typed or made.
  const QString token = form2.Edit3->text();
  OpenAnd(form2, [&](FixedDialog*) {
    EXPECT_EQ(form2.Edit2->text(), QStringLiteral("198.51.100.7"));
    EXPECT_EQ(form2.Edit1->text(), QStringLiteral("8080"));
    EXPECT_EQ(form2.Edit3->text(), token);
    form2.close();
  });

  OpenAnd(form3, [&](FixedDialog*) {
    form3.Edit1->selectAll();
    test::TypeText(form3.Edit1, QString::fromUtf8("ｼﾞｮﾝ"));
    QTest::keyClicks(form3.Edit2, QStringLiteral("YRxyz"));
    // The join dialog is closed with OK this time, so between them the two halves cover both ways
    // out.
    PressIn(form3.Edit2, Qt::Key_Return);
  });
  OpenAnd(form3, [&](FixedDialog*) {
    EXPECT_EQ(form3.Edit1->text(), QString::fromUtf8("ｼﾞｮﾝ"));
    EXPECT_EQ(form3.Edit2->text(), QStringLiteral("YRxyz"));
    form3.close();
  });
}

TEST_F(DialogsTest, OpensCentredOverTheOwnerAndOnScreen) {
  OpenAnd(form3, [&](FixedDialog*) {
    // The frames are compared, title bar included. The length is |x| + |y|, so 2 allows about a
    // pixel on each axis for halves that are rounded.
    const QPoint offset = form3.frameGeometry().center() - owner.frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 2)
        << form3.frameGeometry().x() << "," << form3.frameGeometry().y() << " " << form3.geometry().x()
        << "," << form3.geometry().y() << " owner " << owner.frameGeometry().x() << ","
        << owner.frameGeometry().y() << " " << owner.frameGeometry().width() << "x"
        << owner.frameGeometry().height();
    form3.close();
  });
  // The same dialog was open before the move, so its place has to be worked out again at each
  // opening. Centred over this owner it would be far off the screen.
  owner.move(-3000, -3000);
  OpenAnd(form3, [&](FixedDialog*) {
    // Spans all the monitors of the desktop, so its corner need not be 0, 0. The left and top
    // edges are what the position is held to.
    const QRect screen = owner.screen()->virtualGeometry();
    EXPECT_GE(form3.frameGeometry().left(), screen.left());
    EXPECT_GE(form3.frameGeometry().top(), screen.top());
    form3.close();
  });
}

}  // namespace
}  // namespace yoriba
