#pragma once

// The message log's entries. Each received text is one entry; a chat entry
// shows its header (sender and date-time) bold and coloured on a line of
// its own, a style no text can take, and its body below it in the plain
// style, so a body line shaped like a header reads as body. The plain text
// stays what it was (header, body lines, one empty line), so copying and
// saving give the text as received.
//
// A text this guest sent shows as a mark until the room's entry of it
// comes back: "送信中…" greyed above the text, which stays selectable; the
// mark then goes and the entry takes its place in the room's order. A mark
// whose text never arrived reads "送信できませんでした" instead.
//
// The log keeps the newest kMostEntries entries (marks count); older ones,
// and whatever lines stand before them, drop off the top. While the person is scrolled
// up the view stays on what they are reading; at the bottom it follows.

#include <QTextCharFormat>

#include <QTextBlock>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QPlainTextEdit;
class QTextCursor;

namespace yoriba {

class MessageLog {
 public:
  static constexpr int kMostEntries = 5000;
  // The block states that mark the first line of an entry: a chat entry's
  // header, or the first line of any other entry.
  static constexpr int kEntryStart = 1;
  static constexpr int kHeaderStart = 2;
  static constexpr int kWaitingStart = 3;
  static constexpr int kNotSentStart = 4;

  explicit MessageLog(QPlainTextEdit& log);

  // Appends each Shift-JIS text as one entry, in one edit.
  void Append(const std::vector<std::string>& texts);
  // Appends a line of the program's own (a room's start) as one entry, in
  // the divider's style, so that what came before stays readable above it.
  void AppendDivider(const QString& text);
  // A line of the program's own about the room (no answer, a new name),
  // in the notice style.
  void AppendNotice(const QString& text);

  // A sent text (Shift-JIS) waiting for its entry, as the numbered mark.
  void AppendWaiting(uint64_t mark, const std::string& text);
  // Removes the mark, if it is still in the log.
  void RemoveWaiting(uint64_t mark);
  // The marks read as not sent.
  void MarkNotSent(const std::vector<uint64_t>& marks);

  // The log as a text file: each chat entry's header at the start of its
  // line, every other line (bodies, the program's own lines) indented by
  // two blanks, so that no text can pass for a header; empty lines stay
  // empty.
  QString SavedText() const;

  static QTextCharFormat HeaderFormat();
  static QTextCharFormat DividerFormat();
  static QTextCharFormat NoticeFormat();
  static QTextCharFormat WaitingFormat();
  static QTextCharFormat NotSentFormat();

 private:
  // Inserts entries at the end, in one edit, keeping the view on what is
  // read: insert writes the entries at the cursor, one block each.
  void AppendEntries(int count, const std::function<void(QTextCursor&)>& insert);
  // Removes the oldest entries past the cap; the visual lines removed.
  int DropOldest();
  // The first block of the mark, or an invalid block.
  QTextBlock FindWaiting(uint64_t mark) const;

  QPlainTextEdit& log_;
  int entries_ = 0;  // recounted when the log was cleared meanwhile
};

}  // namespace yoriba
