#include "ui/error_text.h"

#include "text/cp932.h"
#include "ui/error_sentence.h"

namespace yoriba {

std::string ErrorBoxMessage(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

QString ErrorBoxText(const std::exception& error) {
  const QString message = QString::fromStdString(Cp932ToUtf8(ErrorBoxMessage(error.what())));
  const QString sentence = ErrorSentence(error);
  return sentence.isEmpty() ? message : sentence + u'\n' + message;
}

}  // namespace yoriba
