#pragma once

// The stroke piece payload, after the "@DRAW:" prefix: for each point, the
// decimal x, ":", the decimal y and ":", so every number (the last included)
// ends with ":". Example: the points (10, 20) and (-3, 7) make
// "@DRAW:10:20:-3:7:". A piece holds at most 64 points.
//
// A receiver reads the payload field by field: a field is the text before
// the next ":", trimmed and read as a signed 32-bit integer. Text after the
// last ":" is not a field of its own: reading it fails as an empty field.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "whiteboard/stroke_point.h"

namespace yoriba {

// The whole message: the "@DRAW:" prefix and one "x:y:" per point.
std::string BuildStrokePiece(std::span<const StrokePoint> points);

// Reads the next field off the front of `rest` and drops it, its ":"
// included. Throws EConvertError("'<field>' is not a valid integer value"),
// the field trimmed, when the field does not convert or no ":" is left.
int32_t ReadPieceField(std::string_view& rest);

}  // namespace yoriba
