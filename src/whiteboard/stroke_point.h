#pragma once

#include <cstdint>

namespace yoriba {

// A whiteboard position in pixels: origin top left, x to the right, y down.
// Positions outside the surface are valid; what falls outside is clipped.
struct StrokePoint {
  int32_t x = 0;
  int32_t y = 0;
};

}  // namespace yoriba
