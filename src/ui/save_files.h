#pragma once

// Keeping the chat and the drawing: the log as a UTF-8 text file, the
// whiteboard as a PNG. Both throw std::runtime_error naming the file when
// it cannot be written.

#include <QImage>
#include <QString>

namespace yoriba {

void SaveLogText(const QString& text, const QString& path);
void SaveBoardImage(const QImage& image, const QString& path);

}  // namespace yoriba
