#include "whiteboard/whiteboard.h"

#include <span>

#include "whiteboard/line_raster.h"
#include "whiteboard/stroke_piece.h"

namespace yoriba {

Whiteboard::Whiteboard() : image_(kWidth, kHeight, QImage::Format_RGB32) { Clear(); }

void Whiteboard::Clear() { image_.fill(Qt::white); }

void Whiteboard::Press(int32_t x, int32_t y) {
  // A press during a stroke (its release was lost) starts afresh: the
  // unsent points of the old piece are dropped.
  Drawing = true;
  strokePen_ = pen_;
  StrokePoints[0] = {x, y};
  StrokeCount = 1;
}

std::optional<std::string> Whiteboard::Move(int32_t x, int32_t y) {
  if (!Drawing) return std::nullopt;
  const StrokePoint point{x, y};
  DrawTo(point);
  StrokePoints[StrokeCount++] = point;
  if (StrokeCount < kMaxPiecePoints) return std::nullopt;
  // The piece is full. Its last point opens the next piece, so the pieces
  // join without a gap.
  std::string piece = BuildPiece(kMaxPiecePoints);
  StrokePoints[0] = point;
  StrokeCount = 1;
  return piece;
}

std::optional<std::string> Whiteboard::Release(int32_t x, int32_t y) {
  if (!Drawing) return std::nullopt;
  Drawing = false;
  const StrokePoint point{x, y};
  DrawTo(point);
  // Stored even when it equals the last point, so a click without a move
  // still makes a piece of two points (a dot with a styled pen).
  StrokePoints[StrokeCount++] = point;
  return BuildPiece(StrokeCount);
}

void Whiteboard::DrawTo(StrokePoint point) {
  const StrokePoint last = StrokePoints[StrokeCount - 1];
  if (strokePen_ == kPlainPen) {
    DrawLine(image_, last, point);
  } else {
    DrawStyledLine(image_, last, point, strokePen_);
  }
}

std::string Whiteboard::BuildPiece(int32_t count) const {
  const std::span points(StrokePoints.data(), count);
  return strokePen_ == kPlainPen ? BuildStrokePiece(points) : BuildStyledPiece(strokePen_, points);
}

void Whiteboard::DrawPiece(std::string_view payload) {
  // The pen of a received piece is its own: it starts at the piece's first
  // point and never touches the local stroke.
  std::optional<StrokePoint> pen;
  ReadStrokePiece(payload, [this, &pen](StrokePoint point) {
    if (pen) DrawLine(image_, *pen, point);
    pen = point;
  });
}

void Whiteboard::DrawStyledPiece(const StyledPiece& piece) {
  for (size_t i = 1; i < piece.points.size(); ++i) {
    DrawStyledLine(image_, piece.points[i - 1], piece.points[i], piece.pen);
  }
}

}  // namespace yoriba

