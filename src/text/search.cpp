/*
 * Both functions count bytes from 1, so what Pos finds can serve as Copy's start; its 0 for "not
 * found" would there mean the first byte.
 */
#include "text/search.h"

namespace yoriba {

int Pos(std::string_view pattern, std::string_view text) {
  if (pattern.empty() || text.empty()) return 0;
  const size_t found = text.find(pattern);
  return found == std::string_view::npos ? 0 : static_cast<int>(found) + 1;
}

std::string Copy(std::string_view text, int start, int count) {
  if (count <= 0) return {};
  const size_t from = start < 1 ? 0 : static_cast<size_t>(start) - 1;
  if (from >= text.size()) return {};
  return std::string(text.substr(from, static_cast<size_t>(count)));
}

}  // namespace yoriba
