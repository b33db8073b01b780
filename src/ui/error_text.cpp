/*
 * Words an error for display: the raw message gets its closing full stop and is converted to
 * Unicode, then takes second place to a sentence if ErrorSentence has one.
 */
#include "ui/error_text.h"

#include "text/cp932.h"
#include "ui/error_sentence.h"

namespace yoriba {

std::string ErrorBoxMessage(std::string_view message) {
  std::string text(message);
  // The cast keeps bytes from 0x80 up above "." where char is signed.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

ErrorBoxParts ErrorBoxPartsOf(const std::exception& error) {
  const QString message = QString::fromStdString(Cp932ToUtf8(ErrorBoxMessage(error.what())));
  const QString sentence = ErrorSentence(error);
  if (sentence.isEmpty()) return {message, {}};
  return {sentence, message};
}

QString ErrorBoxText(const std::exception& error) {
  const ErrorBoxParts parts = ErrorBoxPartsOf(error);
  return parts.details.isEmpty() ? parts.text : parts.text + u'\n' + parts.details;
}

}  // namespace yoriba
