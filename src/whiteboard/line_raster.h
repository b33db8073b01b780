#pragma once

// The whiteboard's lines.
//
// Pixels follow integer Bresenham stepping along the major axis (x when
// |dx| >= |dy|, so 45-degree lines are x-major and exactly diagonal). Step i
// sets the pixel whose minor coordinate lies round(i * |dminor| / |dmajor|)
// from the start. Tie rule: an exact half rounds away from the start point,
// e.g. (0,0) to (4,2) steps through (0,0), (1,1), (2,1), (3,2), (4,2).
//
// The plain line (DrawLine) is black and 1 pixel wide and runs from the start
// point up to but not including the end point (steps 0 to |dmajor| - 1), so
// a line from a point to itself sets nothing.
//
// The styled line (DrawStyledLine) takes every step, both ends included, and
// stamps the pen's disc centred on each: a line from a point to itself is a
// dot. The disc of width w covers the pixel at (dx, dy) from its centre pixel
// exactly when
//
//   (2dx + e)^2 + (2dy + e)^2 <= w^2,   e = 1 for even w, 0 for odd w,
//
// that is, the pixels whose centres lie within w / 2 of the disc's centre,
// which is the centre pixel's own centre for odd w and its top-left corner
// for even w. Width 1 is the centre pixel alone, width 2 a 2 x 2 block
// reaching up and left, width 3 a 3 x 3 block.
//
// Any signed 32-bit coordinates are accepted. Lines are clipped before
// stepping, and the pixels set are exactly those of the unclipped line that
// lie inside the image, so the cost follows the pixels set, never the length
// of the line.

#include <QImage>
#include <cstdint>

#include "whiteboard/pen_style.h"
#include "whiteboard/stroke_point.h"

namespace yoriba {

// REQUIRES: image has 32 bits per pixel (Format_RGB32 or an ARGB32 format).
void DrawLine(QImage& image, StrokePoint from, StrokePoint to);

// REQUIRES: as DrawLine; pen.width within kMinPenWidth..kMaxPenWidth.
void DrawStyledLine(QImage& image, StrokePoint from, StrokePoint to, PenStyle pen);

// The disc rule above: whether the pixel (dx, dy) from the centre pixel is
// in the disc of the given width.
bool InPenDisc(int32_t width, int32_t dx, int32_t dy);

}  // namespace yoriba
