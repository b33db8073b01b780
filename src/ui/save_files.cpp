#include "ui/save_files.h"

#include <QSaveFile>

#include "ui/screen_text.h"

namespace yoriba {

SaveFailed::SaveFailed(const QString& path, const QString& reason)
    : std::runtime_error(ProgramText(QStringLiteral("Could not save '%1': %2").arg(path, reason))), path_(path) {}

void SaveLogText(const QString& text, const QString& path) {
  // Written beside the target and renamed over it, so a failed save leaves
  // an older file whole.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) throw SaveFailed(path, file.errorString());
  const QByteArray bytes = text.toUtf8();
  if (file.write(bytes) != bytes.size() || !file.commit()) throw SaveFailed(path, file.errorString());
}

void SaveBoardImage(const QImage& image, const QString& path) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) throw SaveFailed(path, file.errorString());
  if (!image.save(&file, "PNG") || !file.commit()) throw SaveFailed(path, file.errorString());
}

}  // namespace yoriba
