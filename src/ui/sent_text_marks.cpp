/*
 * Passes the fate of each sent text to the message log by its mark, and writes the program's own
 * lines through AppendLine. The log is held by reference and must outlive this object.
 */
#include "ui/sent_text_marks.h"

#include "ui/message_log.h"
#include "ui/screen_text.h"
#include "ui/texts.h"

namespace yoriba {

SentTextMarks::SentTextMarks(MessageLog& log, std::function<std::string()> dateTimeText)
    : log_(log), dateTimeText_(std::move(dateTimeText)) {}

void SentTextMarks::ShowWaiting(uint64_t mark, std::string_view text) { log_.AppendWaiting(mark, std::string(text)); }

void SentTextMarks::Delivered(uint64_t mark) { log_.RemoveWaiting(mark); }

void SentTextMarks::NotSent(const std::vector<uint64_t>& marks) { log_.MarkNotSent(marks); }

void SentTextMarks::NoAnswer() { AppendLine(QString::fromUtf8(ui_texts::kNoAnswerLine)); }

void SentTextMarks::AnswerAgain() { AppendLine(QString::fromUtf8(ui_texts::kAnswerAgainLine)); }

void SentTextMarks::RenamedByRoom(std::string_view name) {
  // ChatText, not ScreenText, so a reference such as "&#128512;" in the name shows as its
  // character.
  AppendLine(QString::fromUtf8(ui_texts::kRenamedLine).arg(ChatText(name)));
}

void SentTextMarks::AppendLine(const QString& text) { log_.AppendNotice(ScreenText(dateTimeText_()) + u' ' + text); }

}  // namespace yoriba
