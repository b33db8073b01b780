#pragma once

// The whiteboard as a newcomer must see it: the encoded stroke-piece lines
// relayed since the last clear, oldest first. At most kMaxBytes of lines
// (each counted with the CR LF it goes out with) are kept; past that the
// oldest are dropped first, so a board drawn on for hours costs a newcomer
// a bounded catch-up. Not thread-safe: the room guards it.

#include <cstddef>
#include <deque>
#include <string>

namespace yoriba {

class BoardHistory {
 public:
  static constexpr size_t kMaxBytes = 256 * 1024;

  void Append(std::string encodedLine);
  void Clear();

  const std::deque<std::string>& Lines() const { return lines_; }
  size_t Bytes() const { return bytes_; }

 private:
  std::deque<std::string> lines_;
  size_t bytes_ = 0;
};

}  // namespace yoriba
