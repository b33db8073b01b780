#include "ui/message_log.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <optional>

#include "protocol/chat_entry.h"
#include "ui/screen_text.h"

namespace yoriba {
namespace {

// The body's style: plain, whatever style the cursor had picked up.
QTextCharFormat BodyFormat() { return QTextCharFormat(); }

}  // namespace

MessageLog::MessageLog(QPlainTextEdit& log) : log_(log) {}

QTextCharFormat MessageLog::HeaderFormat() {
  QTextCharFormat format;
  format.setFontWeight(QFont::Bold);
  format.setForeground(QColor(0, 80, 160));
  return format;
}

QTextCharFormat MessageLog::DividerFormat() {
  QTextCharFormat format;
  format.setForeground(QColor(110, 110, 110));
  return format;
}

void MessageLog::Append(const std::vector<std::string>& texts) {
  if (texts.empty()) return;
  AppendEntries(static_cast<int>(texts.size()), [&texts](QTextCursor& cursor) {
    for (const std::string& text : texts) {
      QTextBlock first = cursor.block();
      if (const std::optional<ChatEntryParts> parts = SplitChatEntry(text)) {
        cursor.insertText(ChatText(parts->header), HeaderFormat());
        cursor.insertText(u'\n' + ChatText(parts->body) + QStringLiteral("\n\n"), BodyFormat());
        first.setUserState(kHeaderStart);
      } else {
        cursor.insertText(ChatText(text) + u'\n', BodyFormat());
        first.setUserState(kEntryStart);
      }
    }
  });
}

void MessageLog::AppendDivider(const QString& text) {
  AppendEntries(1, [&text](QTextCursor& cursor) {
    QTextBlock first = cursor.block();
    cursor.insertText(text, DividerFormat());
    cursor.insertText(QStringLiteral("\n"), BodyFormat());
    first.setUserState(kEntryStart);
  });
}

void MessageLog::AppendEntries(int count, const std::function<void(QTextCursor&)>& insert) {
  QScrollBar& scroll = *log_.verticalScrollBar();
  const bool following = scroll.value() >= scroll.maximum();
  const int shownLine = scroll.value();
  QTextDocument& document = *log_.document();
  if (document.isEmpty()) entries_ = 0;

  QTextCursor cursor(&document);
  cursor.beginEditBlock();
  cursor.movePosition(QTextCursor::End);
  // Every entry starts on a line of its own.
  if (!cursor.block().text().isEmpty()) cursor.insertText(QStringLiteral("\n"), BodyFormat());
  insert(cursor);
  cursor.endEditBlock();
  entries_ += count;
  const int droppedLines = DropOldest();

  if (following) {
    scroll.setValue(scroll.maximum());
  } else {
    scroll.setValue(std::max(0, shownLine - droppedLines));
  }
}

QString MessageLog::SavedText() const {
  QString text;
  for (QTextBlock block = log_.document()->firstBlock(); block.isValid(); block = block.next()) {
    const QString line = block.text();
    if (block.userState() != kHeaderStart && !line.isEmpty()) text += QStringLiteral("  ");
    text += line;
    if (block.next().isValid()) text += u'\n';
  }
  return text;
}

int MessageLog::DropOldest() {
  if (entries_ <= kMostEntries) return 0;
  // The first entry to keep: the (excess + 1)-th from the top.
  const int needed = entries_ - kMostEntries + 1;
  int startsToPass = needed;
  QTextBlock keep = log_.document()->firstBlock();
  for (; keep.isValid(); keep = keep.next()) {
    const int state = keep.userState();
    if ((state == kEntryStart || state == kHeaderStart) && --startsToPass == 0) break;
  }
  if (!keep.isValid()) {
    // The log was cleared and refilled behind our back: fewer entries than counted.
    entries_ = needed - startsToPass;
    return 0;
  }
  const int droppedLines = keep.firstLineNumber();
  QTextCursor cursor(log_.document());
  cursor.setPosition(keep.position(), QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  entries_ = kMostEntries;
  return droppedLines;
}

}  // namespace yoriba
