#pragma once

// The status bar's sign that the guest connection is encrypted: a lock and
// "暗号化", the host key's fingerprint as its tool tip, so that it can be
// compared with the one the room's host sees. Hidden for a plain
// connection and while not joined.

#include <QWidget>

#include <string>

class QLabel;

namespace yoriba {

class EncryptionLock : public QWidget {
  Q_OBJECT

 public:
  explicit EncryptionLock(QWidget* parent);

  // The fingerprint of the host key the connection was checked against;
  // empty hides the lock.
  void ShowHostKey(const std::string& fingerprint);

  QLabel* Icon;
  QLabel* Label;
};

}  // namespace yoriba
