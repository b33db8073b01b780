#pragma once

#include <QString>

class QPlainTextEdit;

namespace yoriba {

// Adds text and one line break after the log's last line and shows the end.
// A log whose last line is unfinished gets a line break first, so every
// appended text starts on a line of its own.
void AppendToLog(QPlainTextEdit& log, const QString& text);

}  // namespace yoriba
