/*
 * Carries a failed stroke's payload with its error text and joins both into one log line.
 */
#include "guest/drawing_error.h"

#include "protocol/fixed_texts.h"

namespace yoriba {

// The payload is copied, so the error can outlive the text it came from.
DrawingError::DrawingError(const std::string& message, std::string_view payload)
    : std::runtime_error(message), payload_(payload) {}

std::string DrawingError::DebugLineMessage() const {
  std::string line = what();
  line += ' ';
  line += kDrawPrefix;
  line += payload_.substr(0, kShownPayloadBytes);
  if (payload_.size() > kShownPayloadBytes) line += "...";
  return line;
}

}  // namespace yoriba
