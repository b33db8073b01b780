#pragma once

// One user's launches of the program meet at a local socket: the first
// window listens, and a later launch given a link hands the link over and
// ends instead of opening a second window. A lock file beside the socket
// makes the look-and-listen of two launches racing each other one step, and
// a socket left behind by a program that died is replaced.
//
// On the socket: the link's text in UTF-8 followed by "\n", then the
// sender closes.

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <optional>

namespace yoriba {

// $XDG_RUNTIME_DIR/yoriba.socket; empty when the variable is not set, for a
// socket in a shared folder would let other users hand links in.
QString LinkSocketPath();

class LinkChannel : public QObject {
  Q_OBJECT

 public:
  // An empty path gives a channel that never hands over nor listens.
  explicit LinkChannel(QString socketPath, QObject* parent = nullptr);

  // True when a running window took link; the launch then ends. Otherwise
  // this channel listens (unless another window already does) and false is
  // returned. Without a link nothing is handed over.
  bool HandOverOrListen(const std::optional<QString>& link);

  bool Listening() const { return server_.isListening(); }

 signals:
  void LinkArrived(const QString& link);

 private:
  void TakeConnection();

  const QString socketPath_;
  QLocalServer server_;
};

}  // namespace yoriba
