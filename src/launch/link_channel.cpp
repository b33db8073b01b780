#include "launch/link_channel.h"

#include <QLocalSocket>
#include <QLockFile>
#include <QtGlobal>

namespace yoriba {
namespace {

constexpr int kConnectWaitMs = 1000;
constexpr int kWriteWaitMs = 2000;
constexpr int kLockWaitMs = 5000;
// A link is a few dozen bytes; anything much longer is not one.
constexpr qint64 kMaxMessageBytes = 64 * 1024;

}  // namespace

QString LinkSocketPath() {
  const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (runtimeDir.isEmpty()) return {};
  return runtimeDir + QStringLiteral("/yoriba.socket");
}

LinkChannel::LinkChannel(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &LinkChannel::TakeConnection);
}

bool LinkChannel::HandOverOrListen(const std::optional<QString>& link) {
  if (socketPath_.isEmpty()) return false;
  // Held from the look at the socket to listening on it, so that of two
  // launches at once one listens and the other finds it.
  QLockFile lock(socketPath_ + QStringLiteral(".lock"));
  if (!lock.tryLock(kLockWaitMs)) return false;

  QLocalSocket running;
  running.connectToServer(socketPath_);
  if (running.waitForConnected(kConnectWaitMs)) {
    if (!link) return false;
    running.write((*link + u'\n').toUtf8());
    const bool sent = running.waitForBytesWritten(kWriteWaitMs) || running.bytesToWrite() == 0;
    running.disconnectFromServer();
    return sent;
  }
  // Nobody answers: a socket file still there was left by a program that
  // ended without removing it.
  QLocalServer::removeServer(socketPath_);
  server_.listen(socketPath_);
  return false;
}

void LinkChannel::TakeConnection() {
  while (QLocalSocket* sender = server_.nextPendingConnection()) {
    connect(sender, &QLocalSocket::disconnected, sender, &QObject::deleteLater);
    auto readLink = [this, sender] {
      if (!sender->canReadLine()) {
        if (sender->bytesAvailable() > kMaxMessageBytes) sender->abort();
        return;
      }
      QByteArray line = sender->readLine();
      line.chop(1);
      const QString link = QString::fromUtf8(line);
      sender->abort();
      emit LinkArrived(link);
    };
    connect(sender, &QLocalSocket::readyRead, sender, readLink);
    readLink();  // what arrived before the connection was taken
  }
}

}  // namespace yoriba
