#pragma once

#include <QString>
#include <QStringList>

class QPlainTextEdit;

namespace yoriba {

// Adds each text and one line break after the log's last line, in one edit,
// and shows the end. A log whose last line is unfinished gets a line break
// first, so every appended text starts on a line of its own. One edit for
// many texts lays out and scrolls once, not once per text.
void AppendToLog(QPlainTextEdit& log, const QStringList& texts);
void AppendToLog(QPlainTextEdit& log, const QString& text);

}  // namespace yoriba
