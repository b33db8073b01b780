#pragma once

// The layout names two Windows faces that Linux does not have; Noto Sans CJK
// JP (fonts-noto-cjk) stands in for both, so Japanese text renders.

#include <QFont>

namespace yoriba {

inline constexpr const char* kPGothicFace = "ＭＳ Ｐゴシック";
inline constexpr const char* kUiGothicFace = "MS UI Gothic";

// Registers the stand-in face for both names; safe to call more than once.
void InstallFontSubstitutes();

QFont PixelFont(const char* face, int pixelSize);

}  // namespace yoriba
