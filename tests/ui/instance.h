#pragma once

// One running program inside a test: the main window with its two dialogs,
// created in the program's order and shown, with helpers that go through the
// real menu, dialogs and buttons.

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <string>
#include <vector>

#include "token/token_key.h"
#include "ui/host_dialog.h"
#include "ui/join_dialog.h"
#include "ui/main_window.h"
#include "ui_test_support.h"

namespace yoriba::test {

inline const std::string kTestTokenKey(kDefaultTokenKey);

struct Instance {
  Instance() {
    form1.UseDialogs(form2, form3);
    form1.SetConfirmation([this](const QString& question) {
      questions.push_back(question);
      return confirmAnswer;
    });
    form1.show();
  }

  // Puts text into field the way a user replaces its contents.
  static void Retype(QLineEdit* field, const QString& text) {
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    TypeText(field, text);
  }

  // "ｽﾚを立てる" with the host dialog filled in and confirmed with OK. The
  // router's port stays closed unless asked for: these rooms live on the
  // loopback address and must ask no router on the machine's network.
  // A room without TLS unless tls says otherwise: most tests speak the
  // plain wire and wait for the greeting before they send, which a TLS
  // room holds back until a guest's first byte. The window joins its own
  // room only when asked, so that the room's guests are the test's own.
  // A dialog that stays open after an error is then closed, as a person
  // who gives up would.
  enum class Tls { kOff, kOn, kOnly };
  void HostFromMenu(const QString& address, const QString& port, bool openRouterPort = false, Tls tls = Tls::kOff,
                    bool web = false, bool joinOwnRoom = false) {
    WhenModal<TForm2>([address, port, openRouterPort, tls, web, joinOwnRoom](TForm2* dialog) {
      Retype(dialog->Edit2, address);
      Retype(dialog->Edit1, port);
      // Clicked on the box itself, at their left end.
      const QPoint box(8, 10);
      if (dialog->CheckBox1->isChecked() != openRouterPort) QTest::mouseClick(dialog->CheckBox1, Qt::LeftButton, {}, box);
      if (dialog->CheckBox2->isChecked() != (tls != Tls::kOff)) QTest::mouseClick(dialog->CheckBox2, Qt::LeftButton, {}, box);
      if (dialog->CheckBox3->isChecked() != (tls == Tls::kOnly)) QTest::mouseClick(dialog->CheckBox3, Qt::LeftButton, {}, box);
      if (dialog->CheckBox4->isChecked() != web) QTest::mouseClick(dialog->CheckBox4, Qt::LeftButton, {}, box);
      if (dialog->CheckBox5->isChecked() != joinOwnRoom) QTest::mouseClick(dialog->CheckBox5, Qt::LeftButton, {}, box);
      QTest::mouseClick(dialog->Button1, Qt::LeftButton);
      if (dialog->isVisible()) QTest::mouseClick(dialog->Button2, Qt::LeftButton);
    });
    form1.Server1->trigger();
  }

  // "ｽﾚを開く" with the join dialog filled in and closed with button.
  void JoinFromMenu(const QString& nickname, const QString& token, int button = FixedDialog::kOk) {
    WhenModal<TForm3>([nickname, token, button](TForm3* dialog) {
      Retype(dialog->Edit1, nickname);
      Retype(dialog->Edit2, token);
      QPushButton* target = button == FixedDialog::kOk   ? dialog->Button1
                            : button == FixedDialog::kYes ? dialog->Button3
                                                          : dialog->Button2;
      QTest::mouseClick(target, Qt::LeftButton);
      if (dialog->isVisible()) QTest::mouseClick(dialog->Button2, Qt::LeftButton);
    });
    form1.Client1->trigger();
  }

  // The token of the last "Address:" debug line.
  QString PublishedToken() const {
    const QString log = form1.DbgLog->toPlainText();
    const qsizetype at = log.lastIndexOf(QStringLiteral(" Address:"));
    if (at < 0) return {};
    const qsizetype start = at + 9;
    return log.mid(start, log.indexOf(u'\n', start) - start);
  }

  TForm1 form1{kTestTokenKey};
  TForm2 form2{kTestTokenKey, &form1};
  TForm3 form3{&form1};
  std::vector<QString> questions;
  bool confirmAnswer = true;
};

}  // namespace yoriba::test
