#pragma once

// How the error box words an error.

#include <QString>

#include <exception>
#include <string>
#include <string_view>

namespace yoriba {

// The message (Shift-JIS) with "." appended when its last byte sorts after
// "." as an unsigned byte: "unexpected size" gains it, "unexpected code($20)"
// does not (")" sorts before "."). The empty message stays empty.
std::string ErrorBoxMessage(std::string_view message);

// What the error box shows for error: the sentence that explains it, when
// there is one, as its text, and the error's message (Shift-JIS) worded by
// ErrorBoxMessage under its details; the message as its text when there is
// no sentence.
struct ErrorBoxParts {
  QString text;
  QString details;
};
ErrorBoxParts ErrorBoxPartsOf(const std::exception& error);
// The two parts on lines of their own, as one text.
QString ErrorBoxText(const std::exception& error);

}  // namespace yoriba
