#pragma once

#include <string>
#include <string_view>

namespace yoriba {

// Conversion at the screen's edge between the wire's Shift-JIS (code page
// 932) and UTF-8. A character that has no form in the target becomes "?".
std::string Cp932ToUtf8(std::string_view sjis);
std::string Utf8ToCp932(std::string_view utf8);

// The same from any codeset iconv knows (such as a locale's CODESET);
// refused input bytes become "?" one by one. Throws std::runtime_error when
// iconv has no converter for the codeset.
std::string CodesetToCp932(std::string_view text, const char* codeset);

}  // namespace yoriba
