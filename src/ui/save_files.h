#pragma once

// Keeping the chat and the drawing: the log as a UTF-8 text file, the
// whiteboard as a PNG. Both throw SaveFailed when the file cannot be
// written.

#include <QImage>
#include <QString>

#include <stdexcept>

namespace yoriba {

// Its message (Shift-JIS) names the file and the system's reason.
class SaveFailed : public std::runtime_error {
 public:
  SaveFailed(const QString& path, const QString& reason);
  const QString& Path() const { return path_; }

 private:
  QString path_;
};

void SaveLogText(const QString& text, const QString& path);
void SaveBoardImage(const QImage& image, const QString& path);

}  // namespace yoriba
