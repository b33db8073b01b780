#pragma once

// What the desktop program keeps between runs: the nickname (join dialog),
// the address, port and boxes of the host dialog, and the main window's
// size and place and whether Enter sends (kept when chosen). Read into the widgets once, when made; each dialog's
// fields are kept when it closes with OK or Yes, the window's geometry when
// it closes. Where they are kept is the caller's: the user's settings file
// in the program, a file of its own in each test.

#include <QObject>

class QSettings;

namespace yoriba {

class TForm1;
class TForm2;
class TForm3;

class RememberedSettings : public QObject {
  Q_OBJECT

 public:
  RememberedSettings(QSettings& settings, TForm1& window, TForm2& hostDialog, TForm3& joinDialog);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void KeepHostDialog();
  void KeepJoinDialog();

  QSettings& settings_;
  TForm1& window_;
  TForm2& hostDialog_;
  TForm3& joinDialog_;
};

}  // namespace yoriba
