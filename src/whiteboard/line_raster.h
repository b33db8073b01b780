#pragma once

// The whiteboard's line: black, 1 pixel wide, from the start point up to but
// not including the end point, so a line from a point to itself sets nothing.
//
// Pixels follow integer Bresenham stepping along the major axis (x when
// |dx| >= |dy|, so 45-degree lines are x-major and exactly diagonal). Step i,
// for i from 0 to |dmajor| - 1, sets the pixel whose minor coordinate lies
// round(i * |dminor| / |dmajor|) from the start. Tie rule: an exact half
// rounds away from the start point, e.g. (0,0) to (4,2) sets (0,0), (1,1),
// (2,1), (3,2).
//
// Any signed 32-bit coordinates are accepted. The line is clipped to the
// image before stepping, and the pixels set are exactly those of the
// unclipped line that lie inside the image, so the cost follows the pixels
// set, never the length of the line.

#include <QImage>

#include "whiteboard/stroke_point.h"

namespace yoriba {

// REQUIRES: image has 32 bits per pixel (Format_RGB32 or an ARGB32 format).
void DrawLine(QImage& image, StrokePoint from, StrokePoint to);

}  // namespace yoriba
