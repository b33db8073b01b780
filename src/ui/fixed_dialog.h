#pragma once

// The frame shared by the host and the join dialog: a fixed 321 x 105 client
// area with only a close button, results in the numbering callers expect,
// and Escape and the close button answering Cancel.

#include <QDialog>

namespace yoriba {

class FixedDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kOk = 1;
  static constexpr int kCancel = 2;
  static constexpr int kYes = 6;

  FixedDialog(const QString& caption, QWidget* owner);

  // Opens modally, centred over the owner's window; returns kOk, kCancel or
  // kYes. The fields keep what they held when the dialog last closed.
  int Open();

  // Escape, the close button and anything else that rejects answer Cancel.
  void reject() override;

 private:
  bool openedBefore_ = false;
};

}  // namespace yoriba
