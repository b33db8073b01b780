#include "whiteboard/line_raster.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

namespace yoriba {
namespace {

// Notation: M = |dmajor| and A = |dminor|, with 0 <= A <= M < 2^32 (each a
// difference of two signed 32-bit values). Step i sets the pixel at minor
// offset k(i) = floor((2iA + M) / 2M), which is round(i * A / M) with halves
// rounded up. Bresenham's error term is the remainder rem(i) = (2iA + M)
// mod 2M; each step adds 2A to it and carries into k when it reaches 2M.
// Since A <= M, k grows by at most 1 per step.

// One axis of the line: its start coordinate, its direction (+1 or -1) and
// the size of the image along it.
struct Axis {
  int64_t start;
  int64_t direction;
  int64_t extent;

  // Range [low, high] of offsets from the start, counted in the line's
  // direction, that land inside the image along this axis.
  int64_t LowestInside() const { return direction > 0 ? -start : start - (extent - 1); }
  int64_t HighestInside() const { return direction > 0 ? extent - 1 - start : start; }
};

struct StepState {
  int64_t k;
  int64_t rem;
};

// The state at step i in closed form. Requires i < M.
StepState StateAt(int64_t i, int64_t minor_length, int64_t major_length) {
  // i < M and A <= M keep i * A below 2^64 in unsigned arithmetic.
  const uint64_t product = static_cast<uint64_t>(i) * static_cast<uint64_t>(minor_length);
  const uint64_t major = static_cast<uint64_t>(major_length);
  // 2iA + M = 2qM + (2r + M) with M <= 2r + M < 3M.
  StepState state{static_cast<int64_t>(product / major),
                  static_cast<int64_t>(2 * (product % major) + major)};
  if (state.rem >= 2 * major_length) {
    state.rem -= 2 * major_length;
    ++state.k;
  }
  return state;
}

// Number of steps after `from` until k has grown by `rise` (>= 1). Requires
// A > 0; `rise` is at most an image extent plus one, so 2M * rise stays far
// below 2^63.
int64_t StepsToRise(StepState from, int64_t rise, int64_t minor_length, int64_t major_length) {
  // Smallest j with from.rem + 2jA >= 2M * rise.
  const int64_t needed = 2 * major_length * rise - from.rem;
  return (needed + 2 * minor_length - 1) / (2 * minor_length);
}

constexpr QRgb kPenColour = 0xFF000000;  // opaque black

}  // namespace

void DrawLine(QImage& image, StrokePoint from, StrokePoint to) {
  assert(image.depth() == 32);
  const int64_t dx = int64_t{to.x} - from.x;
  const int64_t dy = int64_t{to.y} - from.y;
  if (dx == 0 && dy == 0) return;

  const bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  const int64_t dmajor = x_major ? dx : dy;
  const int64_t dminor = x_major ? dy : dx;
  const Axis x_axis{from.x, dx < 0 ? -1 : 1, image.width()};
  const Axis y_axis{from.y, dy < 0 ? -1 : 1, image.height()};
  const Axis& major = x_major ? x_axis : y_axis;
  const Axis& minor = x_major ? y_axis : x_axis;
  const int64_t major_length = dmajor < 0 ? -dmajor : dmajor;
  const int64_t minor_length = dminor < 0 ? -dminor : dminor;

  // Steps 0 .. M-1 (the end point is excluded) whose major coordinate lies
  // inside the image: at most one image extent of them.
  const int64_t first = std::max<int64_t>(major.LowestInside(), 0);
  const int64_t last = std::min<int64_t>(major.HighestInside(), major_length - 1);
  if (first > last) return;

  // Within those, the steps whose minor offset lies inside the image. k is
  // non-decreasing and takes every value between k(first) and k(last), so
  // the visible steps are one run found from the state at `first`.
  const int64_t k_low = minor.LowestInside();
  const int64_t k_high = minor.HighestInside();
  const StepState at_first = StateAt(first, minor_length, major_length);
  const StepState at_last = StateAt(last, minor_length, major_length);
  if (at_last.k < k_low || at_first.k > k_high) return;
  const int64_t begin = k_low <= at_first.k
                            ? 0
                            : StepsToRise(at_first, k_low - at_first.k, minor_length, major_length);
  const int64_t end =
      k_high >= at_last.k
          ? last - first
          : StepsToRise(at_first, k_high + 1 - at_first.k, minor_length, major_length) - 1;

  // Start the error term at the first visible step; every step from there to
  // `end` lands inside the image.
  const int64_t advanced = at_first.rem + 2 * minor_length * begin;
  int64_t rem = advanced % (2 * major_length);
  const int64_t k = at_first.k + advanced / (2 * major_length);
  const int64_t major_pos = major.start + major.direction * (first + begin);
  const int64_t minor_pos = minor.start + minor.direction * k;
  const int64_t x = x_major ? major_pos : minor_pos;
  const int64_t y = x_major ? minor_pos : major_pos;

  uchar* const bits = image.bits();
  const int64_t row = image.bytesPerLine();
  const int64_t major_stride = (x_major ? 4 : row) * major.direction;
  const int64_t minor_stride = (x_major ? row : 4) * minor.direction;
  int64_t offset = y * row + x * 4;
  for (int64_t step = begin; step <= end; ++step) {
    *reinterpret_cast<QRgb*>(bits + offset) = kPenColour;
    offset += major_stride;
    rem += 2 * minor_length;
    if (rem >= 2 * major_length) {
      rem -= 2 * major_length;
      offset += minor_stride;
    }
  }
}

}  // namespace yoriba
