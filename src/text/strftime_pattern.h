#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace yoriba {

// One piece of a strftime pattern: literal text, or one conversion such as
// "%Y" or "%-d".
struct PatternPiece {
  std::string literal;  // the text, when conversion is 0
  char conversion = 0;  // the conversion letter
  char padFlag = 0;     // '-' (no padding), '_' (blank), '0' (zero) or 0 (the default)
};

// Splits a pattern into pieces. "%%" is a literal "%"; field widths and the
// E and O modifiers are read and dropped; the locale-independent shorthands
// %D, %F, %R and %T are written out ("%m/%d/%y", "%Y-%m-%d", "%H:%M",
// "%H:%M:%S"); a "%" at the very end is literal. Patterns may be Shift-JIS:
// no trail byte of a double-byte character has the value of "%".
std::vector<PatternPiece> SplitStrftimePattern(std::string_view pattern);

}  // namespace yoriba
