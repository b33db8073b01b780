#pragma once

// The whiteboard line computed pixel by pixel from its closed form, for the
// rasteriser's targets: step i of a line with major length M and minor length
// A sets the pixel at minor offset floor((2iA + M) / 2M), for i from 0 to
// M - 1. Only the major positions inside the image are visited, so any
// 32-bit coordinates cost at most one image extent.

#include <QImage>
#include <cstdint>

#include "check.h"
#include "whiteboard/stroke_point.h"

namespace yoriba::fuzz {

constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;

// Sets the line's pixels in image to colour; returns how many it set.
FUZZ_MODEL inline int64_t ModelLine(QImage& image, StrokePoint from, StrokePoint to, QRgb colour = kBlack) {
  __extension__ typedef __int128 Wide;
  const int64_t dx = int64_t{to.x} - from.x;
  const int64_t dy = int64_t{to.y} - from.y;
  const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  const int64_t dMajor = xMajor ? dx : dy;
  const int64_t dMinor = xMajor ? dy : dx;
  const int64_t majorLength = dMajor < 0 ? -dMajor : dMajor;
  const int64_t minorLength = dMinor < 0 ? -dMinor : dMinor;
  const int64_t majorStart = xMajor ? from.x : from.y;
  const int64_t minorStart = xMajor ? from.y : from.x;
  const int64_t majorExtent = xMajor ? image.width() : image.height();
  const int64_t minorExtent = xMajor ? image.height() : image.width();
  // Major positions of steps 0 to M - 1, within the image.
  const int64_t nearEnd = dMajor < 0 ? majorStart - majorLength + 1 : majorStart;
  const int64_t farEnd = dMajor < 0 ? majorStart : majorStart + majorLength - 1;
  const int64_t low = nearEnd > 0 ? nearEnd : 0;
  const int64_t high = farEnd < majorExtent - 1 ? farEnd : majorExtent - 1;
  int64_t set = 0;
  for (int64_t position = low; position <= high; ++position) {
    const int64_t step = dMajor < 0 ? majorStart - position : position - majorStart;
    const int64_t offset =
        static_cast<int64_t>((2 * Wide{step} * minorLength + majorLength) / (2 * Wide{majorLength}));
    const int64_t minor = dMinor < 0 ? minorStart - offset : minorStart + offset;
    if (minor < 0 || minor >= minorExtent) continue;
    const int64_t x = xMajor ? position : minor;
    const int64_t y = xMajor ? minor : position;
    reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)))[x] = colour;
    ++set;
  }
  return set;
}

}  // namespace yoriba::fuzz
