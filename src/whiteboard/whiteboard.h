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

namespace yoriba {

struct StrokePoint {
  int32_t x = 0;
  int32_t y = 0;
};

class Whiteboard {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;
  static constexpr int kMaxPiecePoints = 64;

  Whiteboard();

  const QImage& Image() const { return image_; }

  // Pointer handlers (left button only for press and release). Each returns
  // the stroke piece message to send, if one is complete.
  void Press(int32_t x, int32_t y);
  std::optional<std::string> Move(int32_t x, int32_t y);
  std::optional<std::string> Release(int32_t x, int32_t y);

  // Fills the surface white.
  void Clear();

  // Draws a received "DRAW" payload. Throws EConvertError at the first field
  // that does not convert; lines drawn before it stay.
  void DrawPiece(std::string_view payload);

  bool Drawing = false;
  int32_t StrokeCount = 0;
  std::array<StrokePoint, 256> StrokePoints{};

 private:
  QImage image_;
};

}  // namespace yoriba
