/*
 * Takes the text line by line, cuts each at '#', and sorts the trimmed rest into parsed ranges and
 * bad lines.
 */
#include "host/ban_file.h"

#include "text/trim.h"

namespace yoriba {

BanFile ReadBanFileText(std::string_view text) {
  BanFile file;
  int number = 0;
  while (!text.empty()) {
    // Counted before blank and comment lines are skipped, so a reported number matches the file.
    ++number;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    line = line.substr(0, line.find('#'));
    const std::string range = Trim(line);
    if (range.empty()) continue;
    if (std::optional<BanRange> parsed = BanRange::Parse(range)) {
      file.ranges.push_back(*parsed);
    } else {
      file.badLines.push_back({number, range});
    }
  }
  return file;
}

}  // namespace yoriba
