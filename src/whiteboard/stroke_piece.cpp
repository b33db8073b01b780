#include "whiteboard/stroke_piece.h"

#include "protocol/fixed_texts.h"
#include "text/integer.h"
#include "text/trim.h"

namespace yoriba {

std::string BuildStrokePiece(std::span<const StrokePoint> points) {
  std::string message(kDrawPrefix);
  // "-2147483648:" is the longest field: 12 bytes.
  message.reserve(message.size() + points.size() * 24);
  for (const StrokePoint& point : points) {
    message += IntToStr(point.x);
    message += ':';
    message += IntToStr(point.y);
    message += ':';
  }
  return message;
}

int32_t ReadPieceField(std::string_view& rest) {
  const size_t colon = rest.find(':');
  if (colon == std::string_view::npos) {
    // No ":" left: the field is empty, and converting it throws.
    return StrToInt(std::string_view{});
  }
  const std::string field = Trim(rest.substr(0, colon));
  rest.remove_prefix(colon + 1);
  return StrToInt(field);
}

}  // namespace yoriba
