#include "whiteboard/line_raster.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <vector>

namespace yoriba {
namespace {

// Notation: M = |dmajor| and A = |dminor|, with 0 <= A <= M < 2^32 (each a
// difference of two signed 32-bit values). Step i sets the pixel at minor
// offset k(i) = floor((2iA + M) / 2M), which is round(i * A / M) with halves
// rounded up. Bresenham's error term is the remainder rem(i) = (2iA + M)
// mod 2M; each step adds 2A to it and carries into k when it reaches 2M.
// Since A <= M, k grows by at most 1 per step.

// One axis of the line: its start coordinate, its direction (+1 or -1) and
// the range [low, high] of coordinates along it whose pixels matter.
struct Axis {
  int64_t start;
  int64_t direction;
  int64_t low;
  int64_t high;

  // Range of offsets from the start, counted in the line's direction, that
  // land within [low, high].
  int64_t LowestInside() const { return direction > 0 ? low - start : start - high; }
  int64_t HighestInside() const { return direction > 0 ? high - start : start - low; }
};

struct StepState {
  int64_t k;
  int64_t rem;
};

// The state at step i in closed form. Requires i <= M.
StepState StateAt(int64_t i, int64_t minor_length, int64_t major_length) {
  // i <= M < 2^32 and A <= M keep i * A below 2^64 in unsigned arithmetic.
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
// A > 0; `rise` is at most an image extent plus a pen width, so 2M * rise stays far
// below 2^63.
int64_t StepsToRise(StepState from, int64_t rise, int64_t minor_length, int64_t major_length) {
  // Smallest j with from.rem + 2jA >= 2M * rise.
  const int64_t needed = 2 * major_length * rise - from.rem;
  return (needed + 2 * minor_length - 1) / (2 * minor_length);
}

// Calls visit(x, y) for each pixel of the line from `from` to `to` whose x
// lies in [x_low, x_high] and whose y lies in [y_low, y_high], in order from
// the start. Steps 0 .. M-1, or 0 .. M with the end point included.
template <typename Visit>
void WalkLine(StrokePoint from, StrokePoint to, bool include_end, int64_t x_low, int64_t x_high, int64_t y_low,
              int64_t y_high, Visit visit) {
  const int64_t dx = int64_t{to.x} - from.x;
  const int64_t dy = int64_t{to.y} - from.y;
  if (dx == 0 && dy == 0) {
    if (include_end && from.x >= x_low && from.x <= x_high && from.y >= y_low && from.y <= y_high) {
      visit(int64_t{from.x}, int64_t{from.y});
    }
    return;
  }

  const bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  const int64_t dmajor = x_major ? dx : dy;
  const int64_t dminor = x_major ? dy : dx;
  const Axis x_axis{from.x, dx < 0 ? -1 : 1, x_low, x_high};
  const Axis y_axis{from.y, dy < 0 ? -1 : 1, y_low, y_high};
  const Axis& major = x_major ? x_axis : y_axis;
  const Axis& minor = x_major ? y_axis : x_axis;
  const int64_t major_length = dmajor < 0 ? -dmajor : dmajor;
  const int64_t minor_length = dminor < 0 ? -dminor : dminor;

  // The steps whose major coordinate lies inside the range: at most one
  // range's extent of them.
  const int64_t first = std::max<int64_t>(major.LowestInside(), 0);
  const int64_t last = std::min<int64_t>(major.HighestInside(), include_end ? major_length : major_length - 1);
  if (first > last) return;

  // Within those, the steps whose minor offset lies inside the range. k is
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
  // `end` lands inside the range.
  const int64_t advanced = at_first.rem + 2 * minor_length * begin;
  int64_t rem = advanced % (2 * major_length);
  int64_t major_pos = major.start + major.direction * (first + begin);
  int64_t minor_pos = minor.start + minor.direction * (at_first.k + advanced / (2 * major_length));
  for (int64_t step = begin; step <= end; ++step) {
    if (x_major) {
      visit(major_pos, minor_pos);
    } else {
      visit(minor_pos, major_pos);
    }
    major_pos += major.direction;
    rem += 2 * minor_length;
    if (rem >= 2 * major_length) {
      rem -= 2 * major_length;
      minor_pos += minor.direction;
    }
  }
}

// The rows of a pen's disc: for each dy from -(width / 2) to
// (width - 1) / 2, the dx range [first, last] inside the disc.
struct DiscRow {
  int64_t first;
  int64_t last;
};

std::vector<DiscRow> DiscRows(int32_t width) {
  std::vector<DiscRow> rows;
  for (int32_t dy = -(width / 2); dy <= (width - 1) / 2; ++dy) {
    DiscRow row{0, -1};
    for (int32_t dx = -(width / 2); dx <= (width - 1) / 2; ++dx) {
      if (!InPenDisc(width, dx, dy)) continue;
      if (row.first > row.last) row.first = dx;
      row.last = dx;
    }
    rows.push_back(row);
  }
  return rows;
}

constexpr QRgb kPlainPenColour = 0xFF000000;  // opaque black

}  // namespace

bool InPenDisc(int32_t width, int32_t dx, int32_t dy) {
  const int64_t even = width % 2 == 0 ? 1 : 0;
  const int64_t u = 2 * int64_t{dx} + even;
  const int64_t v = 2 * int64_t{dy} + even;
  return u * u + v * v <= int64_t{width} * width;
}

void DrawLine(QImage& image, StrokePoint from, StrokePoint to) {
  assert(image.depth() == 32);
  uchar* const bits = image.bits();
  const int64_t row = image.bytesPerLine();
  WalkLine(from, to, false, 0, image.width() - 1, 0, image.height() - 1, [bits, row](int64_t x, int64_t y) {
    reinterpret_cast<QRgb*>(bits + y * row)[x] = kPlainPenColour;
  });
}

void DrawStyledLine(QImage& image, StrokePoint from, StrokePoint to, PenStyle pen) {
  assert(image.depth() == 32);
  assert(pen.width >= kMinPenWidth && pen.width <= kMaxPenWidth);
  const std::vector<DiscRow> rows = DiscRows(pen.width);
  const int64_t low = -(pen.width / 2);  // the disc's first offset on either axis
  const int64_t high = (pen.width - 1) / 2;
  const int64_t width = image.width();
  const int64_t height = image.height();
  const QRgb colour = 0xFF000000 | (pen.colour & 0xFFFFFF);
  uchar* const bits = image.bits();
  const int64_t stride = image.bytesPerLine();
  // Only line pixels whose disc reaches into the image.
  WalkLine(from, to, true, -high, width - 1 - low, -high, height - 1 - low, [&](int64_t x, int64_t y) {
    for (int64_t i = 0; i < static_cast<int64_t>(rows.size()); ++i) {
      const int64_t row_y = y + low + i;
      if (row_y < 0 || row_y >= height) continue;
      const int64_t first = std::max<int64_t>(x + rows[i].first, 0);
      const int64_t last = std::min<int64_t>(x + rows[i].last, width - 1);
      QRgb* const line = reinterpret_cast<QRgb*>(bits + row_y * stride);
      for (int64_t column = first; column <= last; ++column) line[column] = colour;
    }
  });
}

}  // namespace yoriba
