#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace yoriba {

// A received stroke piece that could not be drawn: the drawing's own error
// message, with the piece's payload kept for the debug log.
class DrawingError : public std::runtime_error {
 public:
  static constexpr size_t kShownPayloadBytes = 32;

  DrawingError(const std::string& message, std::string_view payload);

  // The message, then "@DRAW:" and the payload's first kShownPayloadBytes
  // bytes ("..." after them when there are more), for the debug log.
  std::string DebugLineMessage() const;

 private:
  std::string payload_;
};

}  // namespace yoriba
