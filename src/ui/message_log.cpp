/*
 * Keeps the log's entries in the text document itself: the first block of an entry carries a user
 * state, a waiting mark also its number, and later searches walk the blocks. The Append methods
 * write through AppendEntries, which makes one edit of it, counts the entries and lets DropOldest
 * cut the top. FindWaiting finds a mark by its number, to be removed or turned into a not-sent
 * one. Clearing the log from outside leaves entries_ wrong, so AppendEntries and DropOldest
 * correct it.
 */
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
#include "ui/texts.h"

namespace yoriba {
namespace {

// The body's style: plain, whatever style the cursor had picked up.
QTextCharFormat BodyFormat() { return QTextCharFormat(); }

// Blocks never given a state hold Qt's default of -1, so body lines and the empty line after them
// are no starts.
bool StartsEntry(const QTextBlock& block) {
  const int state = block.userState();
  return state == MessageLog::kEntryStart || state == MessageLog::kHeaderStart ||
         state == MessageLog::kWaitingStart || state == MessageLog::kNotSentStart;
}

// The number of a waiting mark, on its first block.
struct MarkNumber : QTextBlockUserData {
  explicit MarkNumber(uint64_t n) : number(n) {}
  uint64_t number;
};

// The cast is unchecked: it relies on MarkNumber being the only user data on the log's blocks.
uint64_t MarkOf(const QTextBlock& block) {
  const auto* data = static_cast<const MarkNumber*>(block.userData());
  return data == nullptr ? 0 : data->number;
}

// The position where the entry starting at first ends: the next entry's
// first block, or the document's end.
int EntryEnd(const QTextBlock& first) {
  for (QTextBlock block = first.next(); block.isValid(); block = block.next()) {
    if (StartsEntry(block)) return block.position();
  }
  // characterCount includes the final paragraph separator, so the last cursor position is one
  // less: a document holding ab counts 3 and ends at 2.
  return first.document()->characterCount() - 1;
}

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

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

QTextCharFormat MessageLog::NoticeFormat() {
  QTextCharFormat format;
  format.setForeground(QColor(160, 70, 0));
  return format;
}

QTextCharFormat MessageLog::WaitingFormat() {
  QTextCharFormat format;
  format.setForeground(QColor(140, 140, 140));
  return format;
}

QTextCharFormat MessageLog::NotSentFormat() {
  QTextCharFormat format;
  format.setFontWeight(QFont::Bold);
  format.setForeground(QColor(180, 0, 0));
  return format;
}

void MessageLog::Append(const std::vector<std::string>& texts) {
  if (texts.empty()) return;
  AppendEntries(static_cast<int>(texts.size()), [&texts](QTextCursor& cursor) {
    for (const std::string& text : texts) {
      QTextBlock first = cursor.block();
      if (const std::optional<ChatEntryParts> parts = SplitChatEntry(text)) {
        cursor.insertText(ChatText(parts->header), HeaderFormat());
        // For a body of two lines, a and b, the blocks become header, a, b, an empty line and one
        // more empty block, where the next entry starts.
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
    // The newline is in the plain style, so that the line after it does not start out in the
    // divider's.
    cursor.insertText(QStringLiteral("\n"), BodyFormat());
    first.setUserState(kEntryStart);
  });
}

void MessageLog::AppendNotice(const QString& text) {
  AppendEntries(1, [&text](QTextCursor& cursor) {
    QTextBlock first = cursor.block();
    cursor.insertText(text, NoticeFormat());
    cursor.insertText(QStringLiteral("\n"), BodyFormat());
    first.setUserState(kEntryStart);
  });
}

void MessageLog::AppendWaiting(uint64_t mark, const std::string& text) {
  AppendEntries(1, [&](QTextCursor& cursor) {
    QTextBlock first = cursor.block();
    cursor.insertText(Text(ui_texts::kWaitingMark), WaitingFormat());
    cursor.insertText(u'\n' + ChatText(text) + QStringLiteral("\n\n"), WaitingFormat());
    first.setUserState(kWaitingStart);
    // The document takes ownership of the user data and deletes it with the block or when it is
    // replaced.
    first.setUserData(new MarkNumber(mark));
  });
}

QTextBlock MessageLog::FindWaiting(uint64_t mark) const {
  // Marks wait near the end: searched from there.
  for (QTextBlock block = log_.document()->lastBlock(); block.isValid(); block = block.previous()) {
    if (block.userState() == kWaitingStart && MarkOf(block) == mark) return block;
  }
  return {};
}

void MessageLog::RemoveWaiting(uint64_t mark) {
  const QTextBlock first = FindWaiting(mark);
  if (!first.isValid()) return;  // dropped off the top meanwhile
  QScrollBar& scroll = *log_.verticalScrollBar();
  // Read before the edit, since removing lines lowers the maximum.
  const bool following = scroll.value() >= scroll.maximum();
  QTextCursor cursor(log_.document());
  cursor.beginEditBlock();
  cursor.setPosition(first.position());
  cursor.setPosition(EntryEnd(first), QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  // At the end, the mark's first block stays as the empty last line: it
  // starts nothing.
  QTextBlock left = cursor.block();
  // Left with its state, this block would be found again by FindWaiting and counted as an entry by
  // DropOldest.
  if (StartsEntry(left) && left.text().isEmpty() && !left.next().isValid()) {
    left.setUserState(-1);
    left.setUserData(nullptr);
  }
  cursor.endEditBlock();
  --entries_;
  if (following) scroll.setValue(scroll.maximum());
}

// Only the mark's first line changes: the text below it stays, and so does the count of entries.
void MessageLog::MarkNotSent(const std::vector<uint64_t>& marks) {
  QTextCursor cursor(log_.document());
  cursor.beginEditBlock();
  for (const uint64_t mark : marks) {
    QTextBlock first = FindWaiting(mark);
    if (!first.isValid()) continue;
    cursor.setPosition(first.position());
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(Text(ui_texts::kNotSentMark), NotSentFormat());
    // The new state still starts an entry, but FindWaiting no longer matches it, so a later
    // RemoveWaiting of the same number does nothing.
    first.setUserState(kNotSentStart);
    first.setUserData(nullptr);
  }
  cursor.endEditBlock();
}

// insert must write exactly count entries and give each first block a start state, or entries_ no
// longer agrees with the starts DropOldest finds.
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
    // The scroll value counts visual lines, so taking off the dropped ones keeps the same text in
    // view: 120 with 30 dropped becomes 90. If the lines being read were dropped too, the view
    // goes to the top.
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
  // With 5003 entries and a cap of 5000, needed is 4: the loop stops at the fourth start, and
  // three entries go.
  int startsToPass = needed;
  QTextBlock keep = log_.document()->firstBlock();
  for (; keep.isValid(); keep = keep.next()) {
    if (StartsEntry(keep) && --startsToPass == 0) break;
  }
  if (!keep.isValid()) {
    // The log was cleared and refilled behind our back: fewer entries than counted.
    entries_ = needed - startsToPass;
    return 0;
  }
  // Taken before the removal, after which these lines no longer stand above keep.
  const int droppedLines = keep.firstLineNumber();
  QTextCursor cursor(log_.document());
  cursor.setPosition(keep.position(), QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  entries_ = kMostEntries;
  return droppedLines;
}

}  // namespace yoriba
