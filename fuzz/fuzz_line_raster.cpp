// DrawLine with coordinates anywhere in the signed 32-bit range, on images of
// any size up to the whiteboard's, against the closed-form model.
//
// Properties: exactly the model's pixels are set (so none outside the
// surface, and none wrapped into a neighbouring row); nothing else changes;
// the work is bounded by the image, never by the line's length (a long loop
// shows up as a libFuzzer timeout; run with -timeout).
//
// Input: width and height, then four coordinates, each led by a byte that
// picks its range: near the image, near the 32-bit limits, or anywhere.

#include <fuzzer/FuzzedDataProvider.h>

#include <QImage>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "check.h"
#include "raster_model.h"
#include "whiteboard/line_raster.h"

namespace {

using yoriba::StrokePoint;
using yoriba::fuzz::kBlack;
using yoriba::fuzz::kWhite;

int32_t Coordinate(FuzzedDataProvider& input) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      return input.ConsumeIntegralInRange<int32_t>(-700, 1400);
    case 1:
      return kMin + input.ConsumeIntegralInRange<int32_t>(0, 1000);
    case 2:
      return kMax - input.ConsumeIntegralInRange<int32_t>(0, 1000);
    default:
      return input.ConsumeIntegral<int32_t>();
  }
}

// The whiteboard-sized surfaces live for the whole run (a fresh 1.2 MB image
// per input would cost more than the line); they are wiped by redrawing the
// model's pixels white after each check. Every surface's pixels sit in a
// vector of exactly its size, so AddressSanitizer sees any write past them.
QImage Surface(int width, int height, std::vector<QRgb>& pixels) {
  pixels.assign(static_cast<size_t>(width) * height, kWhite);
  return QImage(reinterpret_cast<uchar*>(pixels.data()), width, height, width * 4,
                QImage::Format_RGB32);
}

bool SamePixels(const QImage& a, const QImage& b) {
  return std::memcmp(a.constBits(), b.constBits(), a.sizeInBytes()) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const bool whole = input.ConsumeBool();
  const int width = whole ? 640 : input.ConsumeIntegralInRange<int>(1, 64);
  const int height = whole ? 480 : input.ConsumeIntegralInRange<int>(1, 64);
  const StrokePoint from{Coordinate(input), Coordinate(input)};
  const StrokePoint to{Coordinate(input), Coordinate(input)};

  static std::vector<QRgb> wholeDrawn, wholeExpected;
  static QImage wholeDrawnImage = Surface(640, 480, wholeDrawn);
  static QImage wholeExpectedImage = Surface(640, 480, wholeExpected);
  std::vector<QRgb> smallDrawn, smallExpected;
  QImage smallDrawnImage, smallExpectedImage;
  if (!whole) {
    smallDrawnImage = Surface(width, height, smallDrawn);
    smallExpectedImage = Surface(width, height, smallExpected);
  }
  // References: a copy would share the pixels and detach on the first write.
  QImage& drawn = whole ? wholeDrawnImage : smallDrawnImage;
  QImage& expected = whole ? wholeExpectedImage : smallExpectedImage;

  yoriba::DrawLine(drawn, from, to);
  const int64_t set = yoriba::fuzz::ModelLine(expected, from, to, kBlack);
  FUZZ_CHECK(set <= (width > height ? width : height));
  FUZZ_CHECK(SamePixels(drawn, expected));
  if (from.x == to.x && from.y == to.y) FUZZ_CHECK(set == 0);
  if (whole) {
    yoriba::fuzz::ModelLine(drawn, from, to, kWhite);
    yoriba::fuzz::ModelLine(expected, from, to, kWhite);
  }
  return 0;
}
