#include "ui/screen_text.h"

#include "text/cp932.h"

namespace yoriba {

QString ScreenText(std::string_view sjis) {
  QString text = QString::fromStdString(Cp932ToUtf8(sjis));
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  return text;
}

std::string ProgramText(const QString& text) { return Utf8ToCp932(text.toStdString()); }

std::string MemoTextToSend(const QString& memoText) {
  QString text = memoText;
  text.replace(u'\n', QStringLiteral("\r\n"));
  return ProgramText(text);
}

}  // namespace yoriba
