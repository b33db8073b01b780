#include "text/trim.h"

namespace yoriba {

namespace {

// Compared as unsigned so lead and trail bytes of Shift-JIS characters
// (0x81 and above) are never taken for control bytes.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

}  // namespace

std::string Trim(std::string_view text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && IsBlankOrControl(text[first])) ++first;
  while (last > first && IsBlankOrControl(text[last - 1])) --last;
  return std::string(text.substr(first, last - first));
}

}  // namespace yoriba
