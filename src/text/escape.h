#pragma once

#include <string>
#include <string_view>

namespace yoriba {

// Writes every byte below 0x20 and the byte 0x7F as "\x" and two lower-case
// hex digits (ESC becomes \x1b), so that a text from outside cannot break a
// line or steer a terminal where it is shown. No Shift-JIS character
// changes: their bytes are never below 0x40 or 0x7F.
std::string EscapeControlBytes(std::string_view text);

}  // namespace yoriba
