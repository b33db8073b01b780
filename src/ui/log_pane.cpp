#include "ui/log_pane.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace yoriba {

void AppendToLog(QPlainTextEdit& log, const QString& text) {
  QTextCursor cursor(log.document());
  cursor.movePosition(QTextCursor::End);
  const bool lastLineUnfinished = !log.document()->lastBlock().text().isEmpty();
  cursor.insertText((lastLineUnfinished ? QStringLiteral("\n") : QString()) + text +
                    QStringLiteral("\n"));
  log.moveCursor(QTextCursor::End);
  log.ensureCursorVisible();
}

}  // namespace yoriba
