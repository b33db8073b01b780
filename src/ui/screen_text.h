#pragma once

// Texts crossing between the Shift-JIS of the program and the widgets.

#include <QString>

#include <string>
#include <string_view>

namespace yoriba {

// A received or logged text for display: CR LF, a lone CR and a lone LF
// each become one line break.
QString ScreenText(std::string_view sjis);

// A received chat entry or nickname for display: as ScreenText, with the
// character references that stand for characters Shift-JIS cannot carry
// shown as those characters (text/character_reference.h).
QString ChatText(std::string_view sjis);

// A widget's text for the program: Shift-JIS, characters without an exact
// Shift-JIS form as decimal character references ("&#128512;").
std::string ProgramText(const QString& text);

// The input memo's whole text as typed, with CR LF between its lines.
std::string MemoTextToSend(const QString& memoText);

}  // namespace yoriba
