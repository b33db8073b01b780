#include "ui/screen_text.h"

#include "text/character_reference.h"
#include "text/cp932.h"

namespace yoriba {
namespace {

// CR LF, a lone CR and a lone LF each become one line break.
QString WithLineFeeds(const std::string& utf8) {
  QString text = QString::fromStdString(utf8);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  return text;
}

}  // namespace

QString ScreenText(std::string_view sjis) { return WithLineFeeds(Cp932ToUtf8(sjis)); }

QString ChatText(std::string_view sjis) { return WithLineFeeds(ShowCharacterReferences(Cp932ToUtf8(sjis))); }

std::string ProgramText(const QString& text) { return Utf8ToCp932WithReferences(text.toStdString()); }

std::string MemoTextToSend(const QString& memoText) {
  QString text = memoText;
  text.replace(u'\n', QStringLiteral("\r\n"));
  return ProgramText(text);
}

}  // namespace yoriba
