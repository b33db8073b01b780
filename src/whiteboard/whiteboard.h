#pragma once

// The shared whiteboard: a 640 x 480 white surface, strokes captured from
// the pointer and sent as pieces, pieces received and drawn.
//
// A stroke piece is "@DRAW:" followed by "x:y:" for each of up to 64 points;
// consecutive pieces of one stroke share their joining point. The clear
// message is "@CLR:".

#include <QImage>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "whiteboard/stroke_point.h"

namespace yoriba {

class Whiteboard {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;
  static constexpr int kMaxPiecePoints = 64;

  Whiteboard();

  const QImage& Image() const { return image_; }

  // Pointer handlers (left button only for press and release). Each returns
  // the stroke piece message to send, if one is complete.
  //
  // Press starts a stroke at (x, y); a press during a stroke starts a new
  // one. Move, only during a stroke, draws from the stroke's last point to
  // (x, y) and returns a full piece of 64 points every 63 moves. Release,
  // only during a stroke, draws its line, ends the stroke and returns the
  // last piece (2 to 64 points). Positions outside the surface are kept and
  // sent unchanged.
  void Press(int32_t x, int32_t y);
  std::optional<std::string> Move(int32_t x, int32_t y);
  std::optional<std::string> Release(int32_t x, int32_t y);

  // Fills the surface white.
  void Clear();

  // Draws a received "DRAW" payload (the text after "@DRAW:", trimmed): a
  // line through its points in order, at least two of them. Throws
  // EConvertError at the first field that does not convert; lines drawn
  // before it stay.
  void DrawPiece(std::string_view payload);

  // The stroke in progress. While Drawing, StrokeCount is 1 to 63 between
  // calls and StrokePoints[StrokeCount - 1] is where the last line ended;
  // only entries 0 to 63 are used.
  bool Drawing = false;
  int32_t StrokeCount = 0;
  std::array<StrokePoint, 256> StrokePoints{};

 private:
  QImage image_;
};

}  // namespace yoriba
