// The error box and the confirmation box, answered through their real buttons.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

#include "text/convert_error.h"
#include "ui/confirm_box.h"
#include "ui/error_box.h"
#include "ui/error_text.h"
#include "ui/texts.h"
#include "ui_test_support.h"

namespace yoriba {
namespace {

using test::AnswerMessageBox;
using test::BoxSeen;
using test::WhenModal;

TEST(ErrorBox, GuardShowsTheEscapedErrorAndGoesOn) {
  QWidget window;
  BoxSeen seen;
  // The answer has to be arranged before the guarded call, because the box is modal and blocks
  // that call until a button is pressed.
  AnswerMessageBox(seen);
  bool after = false;
  const bool finished = RunGuarded(&window, [&] {
    throw EConvertError("'' is not a valid integer value");
    after = true;
  });
  // The throw comes back as false instead of leaving RunGuarded, so the checks from here on are
  // reached at all.
  EXPECT_FALSE(finished);
  EXPECT_FALSE(after);
  ASSERT_TRUE(seen.shown);
  // The EConvertError text follows a fixed sentence on a line of its own and gains a full stop.
  // The runtime_error in the next test gains only the full stop.
  EXPECT_EQ(seen.text, QString::fromUtf8(ui_texts::kUnexpectedErrorSentence) + u'\n' +
                           QStringLiteral("'' is not a valid integer value."));
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_EQ(seen.buttons, 1);
  EXPECT_EQ(seen.caption, QStringLiteral("Yoriba"));  // the program's name, whatever its file is called
}

TEST(ErrorBox, ShiftJisMessageIsShownAsJapanese) {
  BoxSeen seen;
  AnswerMessageBox(seen);
  // Six bytes, two for each of the three characters. The null parent shows that the guard needs no
  // window.
  RunGuarded(nullptr, [] { throw std::runtime_error("\x83\x65\x83\x58\x83\x67"); });  // テスト
  EXPECT_EQ(seen.text, QString::fromUtf8("テスト."));
}

TEST(ErrorBox, HandlerWithoutErrorShowsNothing) {
  bool ran = false;
  EXPECT_TRUE(RunGuarded(nullptr, [&] { ran = true; }));
  EXPECT_TRUE(ran);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(ConfirmBox, LooksAsAQuestionWithOkAsDefault) {
  // The checks sit in a callback, which would pass unnoticed if no box ever opened. The flag
  // proves that it ran.
  bool checked = false;
  WhenModal<QMessageBox>([&](QMessageBox* box) {
    checked = true;
    EXPECT_EQ(box->windowTitle(), QString::fromUtf8("確認"));
    EXPECT_EQ(box->text(), QString::fromUtf8("まだいる？"));
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    ASSERT_EQ(box->buttons().size(), 2);
    ASSERT_NE(box->defaultButton(), nullptr);
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("OK"));
    ASSERT_NE(box->escapeButton(), nullptr);
    EXPECT_EQ(box->escapeButton()->text(), QString::fromUtf8("キャンセル"));
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    // Without an answer the box would stay open and AskConfirmation below would not return.
    box->escapeButton()->click();
  });
  AskConfirmation(QString::fromUtf8("まだいる？"));
  EXPECT_TRUE(checked);
}

TEST(ConfirmBox, OnlyOkConfirms) {
  struct Case {
    const char* name;
    std::function<void(QMessageBox*)> answer;
    bool confirmed;
  };
  const Case cases[] = {
      {"OkButton",
       [](QMessageBox* box) { box->defaultButton()->click(); }, true},
      {"CancelButton",
       [](QMessageBox* box) { box->escapeButton()->click(); }, false},
      {"Enter", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, true},
      {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, false},
      {"CloseButton", [](QMessageBox* box) { box->close(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The answer is set anew for each case, and before the question, since AskConfirmation returns
    // only once its box is closed.
    WhenModal<QMessageBox>(c.answer);
    EXPECT_EQ(AskConfirmation(QStringLiteral("?")), c.confirmed);
  }
}

}  // namespace
}  // namespace yoriba
