#pragma once

// The operator's ban file: one address or range per line (BanRange), blank
// lines and "#" comments (to the end of the line) ignored. Read only: the
// host never writes it.

#include <string>
#include <string_view>
#include <vector>

#include "host/ban_range.h"

namespace yoriba {

struct BanFile {
  struct BadLine {
    int number;        // counted from 1
    std::string text;  // trimmed, comment removed
  };
  std::vector<BanRange> ranges;  // in the order of the file
  std::vector<BadLine> badLines;
};

// The ranges of a ban file's text; a line that is no range is noted and
// skipped.
BanFile ReadBanFileText(std::string_view text);

}  // namespace yoriba
