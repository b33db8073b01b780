/*
 * Writes and reads stroke pieces that carry their own pen. Reading takes colour, width and points
 * in that order from one shrinking view, and the first bad field throws, so a caller gets a whole
 * piece or none.
 */
#include "whiteboard/styled_piece.h"

#include <cstdio>

#include "protocol/fixed_texts.h"
#include "text/convert_error.h"
#include "text/integer.h"
#include "text/trim.h"
#include "whiteboard/stroke_piece.h"

namespace yoriba {
namespace {

bool IsUpperHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

uint32_t ReadColourField(std::string_view& rest) {
  const size_t colon = rest.find(':');
  // A missing ":" leaves the field empty, which fails the length check below, so remove_prefix is
  // never reached with npos.
  const std::string field = colon == std::string_view::npos ? std::string() : Trim(rest.substr(0, colon));
  bool valid = field.size() == 6;
  for (const char c : field) valid = valid && IsUpperHexDigit(c);
  if (!valid) throw EConvertError("'" + field + "' is not a colour");
  rest.remove_prefix(colon + 1);
  // Six checked digits always convert and fit in 32 bits.
  return static_cast<uint32_t>(std::stoul(field, nullptr, 16));
}

}  // namespace

std::string BuildStyledPiece(PenStyle pen, std::span<const StrokePoint> points) {
  char head[32];
  std::snprintf(head, sizeof head, "%06X:%d:", static_cast<unsigned>(pen.colour), static_cast<int>(pen.width));
  std::string message(kStrokePrefix);
  message += head;
  AppendPiecePoints(message, points);
  return message;
}

StyledPiece ReadStyledPiece(std::string_view payload) {
  StyledPiece piece;
  std::string_view rest = payload;
  piece.pen.colour = ReadColourField(rest);
  piece.pen.width = ReadPieceField(rest);
  // ReadPieceField accepts any 32-bit integer, so 0 or 33 is refused only here.
  if (piece.pen.width < kMinPenWidth || piece.pen.width > kMaxPenWidth) {
    throw EConvertError("width " + IntToStr(piece.pen.width) + " is not " + IntToStr(kMinPenWidth) + " to " +
                        IntToStr(kMaxPenWidth));
  }
  ReadStrokePiece(rest, [&piece](StrokePoint point) {
    // Stops a long payload at the first point too many.
    if (piece.points.size() == kMaxStrokePiecePoints) {
      // Tested before the append: the 64th point is stored and the 65th throws, which also ends
      // ReadStrokePiece's loop.
      throw EConvertError("more than " + std::to_string(kMaxStrokePiecePoints) + " points");
    }
    piece.points.push_back(point);
  });
  return piece;
}

std::optional<std::string> StyledPieceError(std::string_view payload) {
  try {
    // Runs the real reader and drops its result, so this check cannot differ from the reading.
    ReadStyledPiece(payload);
  } catch (const EConvertError& error) {
    return error.what();
  }
  return std::nullopt;
}

}  // namespace yoriba
