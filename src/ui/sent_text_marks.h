#pragma once

// The message log's side of the guest's own texts: their marks, and the
// lines that tell of the room's silence and of the name it gave.

#include <QString>

#include <functional>
#include <string>

#include "guest/sent_text_view.h"

namespace yoriba {

class MessageLog;

class SentTextMarks : public SentTextView {
 public:
  // dateTimeText: the date-time text (Shift-JIS) that stands before a
  // line of the program's own.
  SentTextMarks(MessageLog& log, std::function<std::string()> dateTimeText);

  void ShowWaiting(uint64_t mark, std::string_view text) override;
  void Delivered(uint64_t mark) override;
  void NotSent(const std::vector<uint64_t>& marks) override;
  void NoAnswer() override;
  void AnswerAgain() override;
  void RenamedByRoom(std::string_view name) override;

 private:
  void AppendLine(const QString& text);

  MessageLog& log_;
  std::function<std::string()> dateTimeText_;
};

}  // namespace yoriba
