/*
 * Walks a strftime pattern once from left to right and turns it into a list of pieces. Text goes
 * through AppendLiteral, which joins it to a text piece just before it, and other conversions are
 * pushed with their padding flag. Shorthands are split by a recursive call and merged into the
 * same list.
 */
#include "text/strftime_pattern.h"

#include <utility>

namespace yoriba {

namespace {

std::string_view Shorthand(char conversion) {
  switch (conversion) {
    case 'D': return "%m/%d/%y";
    case 'F': return "%Y-%m-%d";
    case 'R': return "%H:%M";
    case 'T': return "%H:%M:%S";
    default: return {};
  }
}

bool IsFlag(char c) { return c == '-' || c == '_' || c == '0' || c == '^' || c == '#'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void AppendLiteral(std::vector<PatternPiece>& pieces, std::string_view text) {
  if (pieces.empty() || pieces.back().conversion != 0) pieces.emplace_back();
  pieces.back().literal.append(text);
}

}  // namespace

std::vector<PatternPiece> SplitStrftimePattern(std::string_view pattern) {
  std::vector<PatternPiece> pieces;
  size_t i = 0;
  while (i < pattern.size()) {
    if (pattern[i] != '%') {
      const size_t next = pattern.find('%', i);
      const size_t end = next == std::string_view::npos ? pattern.size() : next;
      AppendLiteral(pieces, pattern.substr(i, end - i));
      i = end;
      continue;
    }
    size_t at = i + 1;
    char padFlag = 0;
    for (; at < pattern.size() && IsFlag(pattern[at]); ++at) {
      // The last padding flag wins, so "%-0d" gives '0'; '^' and '#' are skipped without a trace.
      if (pattern[at] == '-' || pattern[at] == '_' || pattern[at] == '0') padFlag = pattern[at];
    }
    while (at < pattern.size() && IsDigit(pattern[at])) ++at;
    if (at < pattern.size() && (pattern[at] == 'E' || pattern[at] == 'O')) ++at;
    if (at >= pattern.size()) {
      // A conversion cut off by the end, such as "%-5", is kept whole as text.
      AppendLiteral(pieces, pattern.substr(i));
      break;
    }
    const char conversion = pattern[at];
    i = at + 1;
    if (conversion == '%') {
      AppendLiteral(pieces, "%");
    } else if (const std::string_view written = Shorthand(conversion); !written.empty()) {
      // The recursion stops after one level, since the written-out forms hold no shorthand. A flag
      // on the shorthand itself is lost: "%-D" splits like "%D".
      for (PatternPiece& piece : SplitStrftimePattern(written)) {
        if (piece.conversion == 0) {
          AppendLiteral(pieces, piece.literal);
        } else {
          pieces.push_back(std::move(piece));
        }
      }
    } else {
      pieces.push_back(PatternPiece{{}, conversion, padFlag});
    }
  }
  return pieces;
}

}  // namespace yoriba
