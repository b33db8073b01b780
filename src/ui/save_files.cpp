#include "ui/save_files.h"

#include <QSaveFile>

#include <stdexcept>

namespace yoriba {
namespace {

[[noreturn]] void Fail(const QString& path, const QString& reason) {
  throw std::runtime_error(
      QStringLiteral("%1 に保存できませんでした。保存先を確かめてください。(%2)").arg(path, reason).toStdString());
}

}  // namespace

void SaveLogText(const QString& text, const QString& path) {
  // Written beside the target and renamed over it, so a failed save leaves
  // an older file whole.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) Fail(path, file.errorString());
  const QByteArray bytes = text.toUtf8();
  if (file.write(bytes) != bytes.size() || !file.commit()) Fail(path, file.errorString());
}

void SaveBoardImage(const QImage& image, const QString& path) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) Fail(path, file.errorString());
  if (!image.save(&file, "PNG") || !file.commit()) Fail(path, file.errorString());
}

}  // namespace yoriba
