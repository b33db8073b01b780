/*
 * Steps through the listed widths and turns a typed key into a changed copy of the pen.
 */
#include "whiteboard/pen_choices.h"

namespace yoriba {

int32_t WiderPenWidth(int32_t width) {
  for (const int32_t listed : kPenWidths) {
    // The list ascends, so the first larger entry is the nearest: 4 gives 6.
    if (listed > width) return listed;
  }
  return kPenWidths.back();
}

int32_t NarrowerPenWidth(int32_t width) {
  for (auto listed = kPenWidths.rbegin(); listed != kPenWidths.rend(); ++listed) {
    // Searched from the widest down, so 4 gives 3.
    if (*listed < width) return *listed;
  }
  return kPenWidths.front();
}

std::optional<PenStyle> PenAfterKey(char key, PenStyle pen) {
  // The range check keeps the index within 0 to 7.
  if (key >= '1' && key <= '8') return PenStyle{kPenColours[key - '1'], pen.width};
  switch (key) {
    case '[':
      return PenStyle{pen.colour, NarrowerPenWidth(pen.width)};
    case ']':
      return PenStyle{pen.colour, WiderPenWidth(pen.width)};
    case 'e':
    case 'E':
      return PenStyle{kEraserColour, pen.width};
    default:
      return std::nullopt;
  }
}

}  // namespace yoriba
