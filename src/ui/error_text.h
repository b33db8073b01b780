#pragma once

// How the error box words an error.

#include <QString>

#include <string>
#include <string_view>

namespace yoriba {

// The message (Shift-JIS) with "." appended when its last byte sorts after
// "." as an unsigned byte: "unexpected size" gains it, "unexpected code($20)"
// does not (")" sorts before "."). The empty message stays empty.
std::string ErrorBoxMessage(std::string_view message);

// The application title: the program file's name (directory dropped) up to
// its first ".", with every character after the first in lower case.
QString ApplicationTitle(const QString& programFilePath);

}  // namespace yoriba
