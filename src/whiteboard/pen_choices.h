#pragma once

// The pens the board's tool bar offers, and its keys: 1 to 8 pick the
// colours in the order below, "[" and "]" step through the widths, E picks
// the eraser. A colour keeps the width and a width keeps the colour.

#include <array>
#include <cstdint>
#include <optional>

#include "whiteboard/pen_style.h"

namespace yoriba {

// Black, white (the eraser), red, blue, green, yellow, orange, purple.
inline constexpr std::array<uint32_t, 8> kPenColours = {0x000000, 0xFFFFFF, 0xFF0000, 0x0000FF,
                                                        0x008000, 0xFFD700, 0xFF8000, 0x800080};
inline constexpr uint32_t kEraserColour = 0xFFFFFF;
inline constexpr std::array<int32_t, 4> kPenWidths = {1, 3, 6, 12};

// The listed width just above or below `width`, which need not be listed;
// the widest or narrowest stays where it is.
int32_t WiderPenWidth(int32_t width);
int32_t NarrowerPenWidth(int32_t width);

// The pen after a key typed on the board (a character as typed, either
// case for E); nothing for any other key.
std::optional<PenStyle> PenAfterKey(char key, PenStyle pen);

}  // namespace yoriba
