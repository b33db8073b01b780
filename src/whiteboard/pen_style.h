#pragma once

#include <cstdint>

namespace yoriba {

inline constexpr int32_t kMinPenWidth = 1;
inline constexpr int32_t kMaxPenWidth = 32;

// The pen a stroke is drawn with: an opaque colour and a width in pixels
// (kMinPenWidth to kMaxPenWidth). White is the eraser.
struct PenStyle {
  uint32_t colour = 0x000000;  // 0xRRGGBB
  int32_t width = 1;

  bool operator==(const PenStyle&) const = default;
};

// The pen every peer knows: its pieces go out as "@DRAW:" and are drawn
// without their end points.
inline constexpr PenStyle kPlainPen{};

}  // namespace yoriba
