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

#include <string>
#include <vector>

class QPlainTextEdit;

namespace yoriba {

class MessageLog {
 public:
  static constexpr int kMostEntries = 5000;
  // The block state that marks the first line of an entry.
  static constexpr int kEntryStart = 1;

  explicit MessageLog(QPlainTextEdit& log);

  // Appends each Shift-JIS text as one entry, in one edit.
  void Append(const std::vector<std::string>& texts);

  static QTextCharFormat HeaderFormat();

 private:
  // Removes the oldest entries past the cap; the visual lines removed.
  int DropOldest();

  QPlainTextEdit& log_;
  int entries_ = 0;  // recounted when the log was cleared meanwhile
};

}  // namespace yoriba
