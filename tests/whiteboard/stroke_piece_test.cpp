// The reading of received stroke pieces that the whiteboard draws with and
// the host checks with: the points it hands over before a bad field, and
// the check agreeing with the drawing on every payload.

#include "whiteboard/stroke_piece.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "protocol/fixed_texts.h"
#include "text/convert_error.h"
#include "whiteboard/whiteboard.h"

namespace yoriba {
namespace {

// What drawing payload on a whiteboard throws, if anything.
std::optional<std::string> DrawingError(std::string_view payload) {
  static Whiteboard board;
  try {
    board.DrawPiece(payload);
  } catch (const EConvertError& error) {
    return error.what();
  }
  return std::nullopt;
}

std::string Points(const std::vector<StrokePoint>& points) {
  std::string text;
  for (const StrokePoint& p : points) text += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
  return text;
}

struct Reading {
  const char* name;
  const char* payload;
  const char* points;  // handed over, in order
  const char* error;   // nullptr: the whole payload reads
};

TEST(StrokePieceReading, HandsOverThePointsBeforeTheFirstBadField) {
  const Reading cases[] = {
      {"two points", "1:2:3:4:", "(1,2)(3,4)", nullptr},
      {"three points", "1:2:3:4:-5:6:", "(1,2)(3,4)(-5,6)", nullptr},
      {"blanks and hexadecimal", " 1 :\t2:$A:0x0B:", "(1,2)(10,11)", nullptr},
      {"empty", "", "", "'' is not a valid integer value"},
      {"single point", "1:2:", "(1,2)", "'' is not a valid integer value"},
      {"odd count", "1:2:3:4:5:", "(1,2)(3,4)", "'' is not a valid integer value"},
      {"last colon missing", "1:2:3:4", "(1,2)", "'' is not a valid integer value"},
      {"letters in the third point", "1:2:3:4:5:z:", "(1,2)(3,4)", "'z' is not a valid integer value"},
      {"above 32 bits", "2147483648:0:1:1:", "", "'2147483648' is not a valid integer value"},
  };
  for (const Reading& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<StrokePoint> points;
    std::optional<std::string> error;
    try {
      ReadStrokePiece(c.payload, [&](StrokePoint point) { points.push_back(point); });
    } catch (const EConvertError& thrown) {
      error = thrown.what();
    }
    EXPECT_EQ(Points(points), c.points);
    EXPECT_EQ(error, c.error ? std::optional<std::string>(c.error) : std::nullopt);
    EXPECT_EQ(StrokePieceError(c.payload), error);
  }
}

TEST(StrokePieceReading, TheCheckAgreesWithTheDrawingOnRandomPayloads) {
  // Payloads of a few fields, each one good or bad in one of several ways,
  // most of them ended by ":" as they should be.
  const char* const fields[] = {"12", " -3 ", "$ff", "0X1f", "+7", "-2147483648", "2147483648", "x", "", "1 2", "$"};
  std::mt19937 random(15);
  int readable = 0;
  constexpr int kPayloads = 5000;
  for (int n = 0; n < kPayloads; ++n) {
    std::string payload;
    for (size_t count = random() % 7; count > 0; --count) {
      // Mostly good fields, so that whole payloads read often enough.
      payload += fields[random() % 3 == 0 ? random() % std::size(fields) : random() % 5];
      payload += ':';
    }
    if (random() % 5 == 0) payload += fields[random() % std::size(fields)];
    const std::optional<std::string> error = StrokePieceError(payload);
    ASSERT_EQ(error, DrawingError(payload)) << "payload '" << payload << "'";
    readable += error ? 0 : 1;
  }
  // Both outcomes were tried.
  EXPECT_GT(readable, kPayloads / 10);
  EXPECT_LT(readable, kPayloads * 9 / 10);
}

TEST(StrokePieceReading, EveryPieceOfARealStrokeReads) {
  Whiteboard board;
  std::vector<std::string> pieces;
  board.Press(-7, 500);
  for (int n = 1; n <= 200; ++n) {
    if (auto piece = board.Move(n * 5 - 100, (n * 37) % 700 - 100)) pieces.push_back(*piece);
  }
  pieces.push_back(*board.Release(2147483647, -2147483647 - 1));
  ASSERT_EQ(pieces.size(), 4u);
  for (const std::string& piece : pieces) {
    ASSERT_TRUE(piece.starts_with(kDrawPrefix));
    EXPECT_EQ(StrokePieceError(std::string_view(piece).substr(kDrawPrefix.size())), std::nullopt) << piece;
  }
}

}  // namespace
}  // namespace yoriba
