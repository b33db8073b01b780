#pragma once

// The message log's entries. Each received text is one entry; a chat entry
// shows its header (sender and date-time) bold and coloured on a line of
// its own, a style no text can take, and its body below it in the plain
// style, so a body line shaped like a header reads as body. The plain text
// stays what it was (header, body lines, one empty line), so copying and
// saving give the text as received.
//
// The log keeps the newest kMostEntries entries; older ones, and whatever
// lines stand before them, drop off the top. While the person is scrolled
// up the view stays on what they are reading; at the bottom it follows.

#include <QTextCharFormat>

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

  explicit MessageLog(QPlainTextEdit& log);

  // Appends each Shift-JIS text as one entry, in one edit.
  void Append(const std::vector<std::string>& texts);
  // Appends a line of the program's own (a room's start) as one entry, in
  // the divider's style, so that what came before stays readable above it.
  void AppendDivider(const QString& text);

  // The log as a text file: each chat entry's header at the start of its
  // line, every other line (bodies, the program's own lines) indented by
  // two blanks, so that no text can pass for a header; empty lines stay
  // empty.
  QString SavedText() const;

  static QTextCharFormat HeaderFormat();
  static QTextCharFormat DividerFormat();

 private:
  // Inserts entries at the end, in one edit, keeping the view on what is
  // read: insert writes the entries at the cursor, one block each.
  void AppendEntries(int count, const std::function<void(QTextCursor&)>& insert);
  // Removes the oldest entries past the cap; the visual lines removed.
  int DropOldest();

  QPlainTextEdit& log_;
  int entries_ = 0;  // recounted when the log was cleared meanwhile
};

}  // namespace yoriba
