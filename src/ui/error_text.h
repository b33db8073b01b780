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
// there is one, and on a line of its own the error's message (Shift-JIS)
// worded by ErrorBoxMessage.
QString ErrorBoxText(const std::exception& error);

}  // namespace yoriba
