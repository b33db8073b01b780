#pragma once

#include <string>
#include <string_view>

namespace yoriba {

// Position (from 1) of the first occurrence of pattern in text, or 0 when it
// is not found. An empty text or pattern is never found.
int Pos(std::string_view pattern, std::string_view text);

// Up to count bytes of text from position start (counted from 1). A start
// below 1 counts as 1; a start past the end or a negative count gives "".
std::string Copy(std::string_view text, int start, int count);

}  // namespace yoriba
