#pragma once

// The shared whiteboard: a 640 x 480 white surface, strokes captured from
// the pointer and sent as pieces, pieces received and drawn.
//
// A stroke piece is "@DRAW:" followed by "x:y:" for each of up to 64 points;
// consecutive pieces of one stroke share their joining point. Strokes drawn
// with any pen but the plain one go out as "@STROKE:" pieces instead (see
// styled_piece.h). The clear message is "@CLR:".

#include <QImage>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "whiteboard/pen_style.h"
#include "whiteboard/stroke_point.h"
#include "whiteboard/styled_piece.h"

namespace yoriba {

class Whiteboard {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;
  static constexpr int kMaxPiecePoints = 64;

  Whiteboard();

  const QImage& Image() const { return image_; }

  // The pen for the next stroke; a stroke keeps the pen it was started with.
  void SetPen(PenStyle pen) { pen_ = pen; }
  PenStyle Pen() const { return pen_; }

  // Pointer handlers (left button only for press and release). Each returns
  // the stroke piece message to send, if one is complete.
  //
  // Press starts a stroke at (x, y); a press during a stroke starts a new
  // one. Move, only during a stroke, draws from the stroke's last point to
  // (x, y) and returns a full piece of 64 points every 63 moves. Release,
  // only during a stroke, draws its line, ends the stroke and returns the
  // last piece (2 to 64 points). Positions outside the surface are kept and
  // sent unchanged. With the plain pen a line leaves out its end point, as
  // every peer draws "@DRAW:"; with any other pen it is the styled line.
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

  // Draws a received styled piece (two points or more, as read): the styled
  // line between each pair of consecutive points.
  void DrawStyledPiece(const StyledPiece& piece);

  // The stroke in progress. While Drawing, StrokeCount is 1 to 63 between
  // calls and StrokePoints[StrokeCount - 1] is where the last line ended;
  // only entries 0 to 63 are used.
  bool Drawing = false;
  int32_t StrokeCount = 0;
  std::array<StrokePoint, 256> StrokePoints{};

 private:
  void DrawTo(StrokePoint point);
  std::string BuildPiece(int32_t count) const;

  QImage image_;
  PenStyle pen_ = kPlainPen;
  PenStyle strokePen_ = kPlainPen;
};

}  // namespace yoriba
