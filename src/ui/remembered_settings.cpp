/*
 * Carries the dialogs' fields and some window settings from one run to the next. The constructor
 * first fills the widgets from the stored values and only then listens for changes. After that, a
 * dialog's fields are stored when it is accepted, the Enter setting at each toggle and the
 * geometry when the window is asked to close. Each of these saves ends with a sync, so it does not
 * wait for a regular exit.
 */
#include "ui/remembered_settings.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>
#include <QSettings>

#include "ui/host_dialog.h"
#include "ui/join_dialog.h"
#include "ui/main_window.h"

namespace yoriba {
namespace {

// The keys are the stored format: under a changed key, the value a user saved earlier is no longer
// found.
const QString kNickname = QStringLiteral("join/nickname");
const QString kAddress = QStringLiteral("host/address");
const QString kPort = QStringLiteral("host/port");
const QString kOpenRouterPort = QStringLiteral("host/openRouterPort");
const QString kTls = QStringLiteral("host/tls");
const QString kRefusePlain = QStringLiteral("host/refusePlain");
const QString kJoinHostedRoom = QStringLiteral("host/joinHostedRoom");
const QString kGeometry = QStringLiteral("window/geometry");
const QString kEnterSends = QStringLiteral("window/enterSends");

// A key not stored yet, as on a first run, leaves the field with the dialog's own default.
void Restore(const QSettings& settings, const QString& key, QLineEdit* field) {
  if (settings.contains(key)) field->setText(settings.value(key).toString());
}

void Restore(const QSettings& settings, const QString& key, QCheckBox* box) {
  if (settings.contains(key)) box->setChecked(settings.value(key).toBool());
}

}  // namespace

RememberedSettings::RememberedSettings(QSettings& settings, TForm1& window, TForm2& hostDialog, TForm3& joinDialog)
    : settings_(settings), window_(window), hostDialog_(hostDialog), joinDialog_(joinDialog) {
  Restore(settings_, kNickname, joinDialog_.Edit1);
  Restore(settings_, kAddress, hostDialog_.Edit2);
  Restore(settings_, kPort, hostDialog_.Edit1);
  Restore(settings_, kOpenRouterPort, hostDialog_.CheckBox1);
  Restore(settings_, kTls, hostDialog_.CheckBox2);
  Restore(settings_, kRefusePlain, hostDialog_.CheckBox3);
  Restore(settings_, kJoinHostedRoom, hostDialog_.CheckBox5);
  // Set before toggled is connected below, so restoring does not write the value back.
  if (settings_.contains(kEnterSends)) window_.EnterSends1->setChecked(settings_.value(kEnterSends).toBool());
  if (settings_.contains(kGeometry)) window_.restoreGeometry(settings_.value(kGeometry).toByteArray());

  // Any other result, such as a cancel, leaves the stored values as they were.
  connect(&hostDialog_, &QDialog::finished, this, [this](int result) {
    if (result == FixedDialog::kOk) KeepHostDialog();
  });
  connect(&joinDialog_, &QDialog::finished, this, [this](int result) {
    if (result == FixedDialog::kOk || result == FixedDialog::kYes) KeepJoinDialog();
  });
  connect(window_.EnterSends1, &QAction::toggled, this, [this](bool on) {
    settings_.setValue(kEnterSends, on);
    settings_.sync();
  });
  window_.installEventFilter(this);
}

// The filter sees the close event before the window does, while the geometry is still current. The
// base class returns false, so the event goes on to the window's own handler.
bool RememberedSettings::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_ && event->type() == QEvent::Close) {
    settings_.setValue(kGeometry, window_.saveGeometry());
    settings_.sync();
  }
  return QObject::eventFilter(watched, event);
}

void RememberedSettings::KeepHostDialog() {
  settings_.setValue(kAddress, hostDialog_.Edit2->text());
  settings_.setValue(kPort, hostDialog_.Edit1->text());
  settings_.setValue(kOpenRouterPort, hostDialog_.CheckBox1->isChecked());
  settings_.setValue(kTls, hostDialog_.CheckBox2->isChecked());
  settings_.setValue(kRefusePlain, hostDialog_.CheckBox3->isChecked());
  settings_.setValue(kJoinHostedRoom, hostDialog_.CheckBox5->isChecked());
  settings_.sync();
}

void RememberedSettings::KeepJoinDialog() {
  settings_.setValue(kNickname, joinDialog_.Edit1->text());
  settings_.sync();
}

}  // namespace yoriba
