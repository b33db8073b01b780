#include "whiteboard/stroke_piece.h"

#include "protocol/fixed_texts.h"
#include "text/convert_error.h"
#include "text/integer.h"
#include "text/trim.h"

namespace yoriba {
namespace {

StrokePoint ReadPoint(std::string_view& rest) {
  StrokePoint point;
  point.x = ReadPieceField(rest);
  point.y = ReadPieceField(rest);
  return point;
}

}  // namespace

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

void AppendPiecePoints(std::string& message, std::span<const StrokePoint> points) {
  // "-2147483648:" is the longest field: 12 bytes.
  message.reserve(message.size() + points.size() * 24);
  for (const StrokePoint& point : points) {
    message += IntToStr(point.x);
    message += ':';
    message += IntToStr(point.y);
    message += ':';
  }
}

std::string BuildStrokePiece(std::span<const StrokePoint> points) {
  std::string message(kDrawPrefix);
  AppendPiecePoints(message, points);
  return message;
}

void ReadStrokePiece(std::string_view payload, const std::function<void(StrokePoint)>& onPoint) {
  std::string_view rest = payload;
  onPoint(ReadPoint(rest));
  // The second point is read even from a used-up payload, so that a single
  // point fails.
  do {
    onPoint(ReadPoint(rest));
  } while (!rest.empty());
}

std::optional<std::string> StrokePieceError(std::string_view payload) {
  try {
    ReadStrokePiece(payload, [](StrokePoint) {});
  } catch (const EConvertError& error) {
    return error.what();
  }
  return std::nullopt;
}

}  // namespace yoriba
