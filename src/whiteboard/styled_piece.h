#pragma once

// The styled stroke piece, for pens other than the plain one:
//
//   "@STROKE:" RRGGBB ":" width ":" then "x:y:" for each point
//
// RRGGBB is the colour as six upper-case hexadecimal digits, width is 1 to
// 32 in decimal, and the points are written and read exactly as in
// "@DRAW:" (every field trimmed and read with the integer parser, every
// number followed by ":"), two to 64 of them. Example: a red pen 6 pixels
// wide through (10, 20) and (-3, 7) makes "@STROKE:FF0000:6:10:20:-3:7:".
//
// Peers that know only "@DRAW:" and "@CLR:" ignore the message, so a black
// 1-pixel stroke is always sent as "@DRAW:" and stays visible to everyone.
// The host relays a styled piece only when it reads whole, and the
// whiteboard draws only such pieces, so the two agree on every piece.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "whiteboard/pen_style.h"
#include "whiteboard/stroke_point.h"

namespace yoriba {

struct StyledPiece {
  PenStyle pen;
  std::vector<StrokePoint> points;
};

// The whole message. REQUIRES: pen.width within kMinPenWidth..kMaxPenWidth,
// pen.colour at most 0xFFFFFF.
std::string BuildStyledPiece(PenStyle pen, std::span<const StrokePoint> points);

// Reads a received payload (the text after "@STROKE:", trimmed). Throws
// EConvertError naming the first thing wrong: a colour that is not six
// upper-case hexadecimal digits, a width field that does not convert or
// lies outside 1 to 32, a point field that does not convert (as for
// "@DRAW:"), fewer than two points or more than 64.
StyledPiece ReadStyledPiece(std::string_view payload);

// The error ReadStyledPiece would throw for payload; nothing when it reads.
std::optional<std::string> StyledPieceError(std::string_view payload);

}  // namespace yoriba
