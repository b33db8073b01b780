/*
 * Joins the texts into one string, inserts it at the document's end and scrolls there.
 */
#include "ui/log_pane.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace yoriba {

void AppendToLog(QPlainTextEdit& log, const QStringList& texts) {
  if (texts.isEmpty()) return;
  // An empty log, or one ending in a line break, has an empty last block.
  const bool lastLineUnfinished = !log.document()->lastBlock().text().isEmpty();
  qsizetype length = lastLineUnfinished ? 1 : 0;
  // For "ab" and "c" after an unfinished line: 1 + 3 + 2 = 6.
  for (const QString& text : texts) length += text.size() + 1;
  QString added;
  added.reserve(length);
  if (lastLineUnfinished) added += u'\n';
  for (const QString& text : texts) {
    added += text;
    added += u'\n';
  }
  // A separate cursor, so that text selected in the log is not overwritten.
  QTextCursor cursor(log.document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(added);
  log.moveCursor(QTextCursor::End);
  log.ensureCursorVisible();
}

void AppendToLog(QPlainTextEdit& log, const QString& text) { AppendToLog(log, QStringList{text}); }

}  // namespace yoriba
