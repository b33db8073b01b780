#pragma once

// The stroke piece payload, after the "@DRAW:" prefix: for each point, the
// decimal x, ":", the decimal y and ":", so every number (the last included)
// ends with ":". Example: the points (10, 20) and (-3, 7) make
// "@DRAW:10:20:-3:7:". A piece holds at most 64 points.
//
// A receiver reads the payload field by field: a field is the text before
// the next ":", trimmed and read as a signed 32-bit integer. Text after the
// last ":" is not a field of its own: reading it fails as an empty field.
// It reads two points, then points until the payload is used up.
//
// The whiteboard draws what this reading gives and the host checks pieces
// with it before relaying them, so the two never disagree about a piece.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "whiteboard/stroke_point.h"

namespace yoriba {

inline constexpr size_t kMaxStrokePiecePoints = 64;

// Appends "x:y:" for each point.
void AppendPiecePoints(std::string& message, std::span<const StrokePoint> points);

// The whole message: the "@DRAW:" prefix and one "x:y:" per point.
std::string BuildStrokePiece(std::span<const StrokePoint> points);

// Reads the next field off the front of rest (the text before its first
// ":", trimmed, as a signed 32-bit integer) and drops it with its ":".
// Throws EConvertError as the integer parser does; without a ":" the field
// is empty.
int32_t ReadPieceField(std::string_view& rest);

// Reads a received payload (the text after "@DRAW:", trimmed) and hands
// each point to onPoint as soon as both its numbers are read. Throws
// EConvertError("'<field>' is not a valid integer value"), the field
// trimmed, at the first field that does not convert; the points before it
// have been handed over.
void ReadStrokePiece(std::string_view payload, const std::function<void(StrokePoint)>& onPoint);

// The error ReadStrokePiece would throw for payload; nothing when the whole
// payload reads.
std::optional<std::string> StrokePieceError(std::string_view payload);

}  // namespace yoriba
