// The received "@DRAW:" payload reader: Whiteboard::DrawPiece either draws or
// throws EConvertError, never anything else, and draws exactly the lines of
// the fields read before a failure.
//
// Input: the first byte picks the form. Odd: the rest is a payload as
// received. Even: the rest gives points, built into a piece with
// BuildStrokePiece as a guest sends it, which must draw without error.

#include <fuzzer/FuzzedDataProvider.h>

#include <QImage>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "protocol/fixed_texts.h"
#include "raster_model.h"
#include "text/convert_error.h"
#include "text/integer.h"
#include "text/trim.h"
#include "whiteboard/stroke_piece.h"
#include "whiteboard/whiteboard.h"

namespace {

using yoriba::StrokePoint;
using yoriba::Whiteboard;

struct ModelPiece {
  std::vector<StrokePoint> points;  // the pen's path, up to the failure
  std::string failure;              // empty when the whole payload drew
};

// Field by field: the text before the next ":", trimmed, as an integer; no ":"
// left means an empty field. At least two points; then points until the
// payload is used up.
FUZZ_MODEL ModelPiece ModelRead(std::string_view rest) {
  ModelPiece piece;
  std::vector<int32_t> numbers;
  const auto field = [&]() -> bool {
    const size_t colon = rest.find(':');
    const std::string text = colon == std::string_view::npos ? "" : yoriba::Trim(rest.substr(0, colon));
    try {
      numbers.push_back(yoriba::StrToInt(text));
    } catch (const yoriba::EConvertError& error) {
      piece.failure = error.what();
      return false;
    }
    rest.remove_prefix(colon + 1);
    return true;
  };
  for (size_t count = 0; count < 2 || !rest.empty(); ++count) {
    if (!field() || !field()) break;
    piece.points.push_back({numbers[numbers.size() - 2], numbers.back()});
  }
  return piece;
}

void CheckPayload(std::string_view payload, bool mustDraw) {
  static Whiteboard board;
  static QImage expected(Whiteboard::kWidth, Whiteboard::kHeight, QImage::Format_RGB32);
  board.Clear();
  expected.fill(yoriba::fuzz::kWhite);

  std::string failure;
  try {
    board.DrawPiece(payload);
  } catch (const yoriba::EConvertError& error) {
    failure = error.what();
  }
  const ModelPiece model = ModelRead(payload);
  FUZZ_CHECK(failure == model.failure);
  FUZZ_CHECK(!mustDraw || failure.empty());
  for (size_t i = 1; i < model.points.size(); ++i)
    yoriba::fuzz::ModelLine(expected, model.points[i - 1], model.points[i]);
  // Both surfaces are RGB32 with opaque pixels only: their bytes compare.
  FUZZ_CHECK(std::memcmp(board.Image().constBits(), expected.constBits(), expected.sizeInBytes()) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] % 2 == 1) {
    CheckPayload(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), false);
    return 0;
  }
  FuzzedDataProvider input(data + 1, size - 1);
  std::vector<StrokePoint> points(input.ConsumeIntegralInRange<size_t>(2, Whiteboard::kMaxPiecePoints));
  for (StrokePoint& point : points) {
    const bool near = input.ConsumeBool();
    point.x = near ? input.ConsumeIntegralInRange<int32_t>(-100, 800) : input.ConsumeIntegral<int32_t>();
    point.y = near ? input.ConsumeIntegralInRange<int32_t>(-100, 600) : input.ConsumeIntegral<int32_t>();
  }
  const std::string message = yoriba::BuildStrokePiece(points);
  FUZZ_CHECK(message.starts_with(yoriba::kDrawPrefix));
  // What the poll hands over: the text after the first ":", trimmed.
  CheckPayload(yoriba::Trim(std::string_view(message).substr(yoriba::kDrawPrefix.size())), true);
  return 0;
}
