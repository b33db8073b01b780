/*
 * Exercises a Whiteboard as both sender and receiver, checking the message text it returns and the
 * pixels it paints. A local stroke runs from Press through Move to Release; Move returns a message
 * only when a piece fills up, and Release returns the rest. Received payloads go through DrawPiece
 * or DrawStyledPiece and must give the same picture. Many expectations are exact pixel counts,
 * which rely on a plain line painting its start but not its end pixel: 10 to 20 along a row is 10
 * pixels.
 */
#include "whiteboard/whiteboard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <limits>
#include <string>
#include <vector>

#include "text/convert_error.h"
#include "whiteboard/line_raster.h"

namespace yoriba {
namespace {

// The ends of the coordinate range, used to show that extreme positions neither change on the wire
// nor upset the drawing.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
// QImage::pixel gives RGB32 pixels a full alpha byte, so the constants need the leading FF to
// compare equal.
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;

// Counts pixels, not strokes, so a pixel crossed by several lines adds one. Only exact black
// counts; other pen colours are left out.
int CountBlack(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) == kBlack) ++count;
    }
  }
  return count;
}

bool AllWhite(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != kWhite) return false;
    }
  }
  return true;
}

// Builds the message expected for a plain pen. It applies no limit of 64 points, so callers must
// pass the points of a single piece.
std::string Piece(const std::vector<StrokePoint>& points) {
  std::string text = "@DRAW:";
  for (const StrokePoint& p : points) {
    text += std::to_string(p.x) + ":" + std::to_string(p.y) + ":";
  }
  return text;
}

// A point of a zigzag path over the surface, distinct for every n.
StrokePoint PathPoint(int n) { return {10 + n * 3, 100 + (n % 2) * 7}; }

// The message text an EConvertError thrown by `draw` carries, or "none".
template <typename Draw>
std::string ConvertErrorOf(Draw draw) {
  // Only EConvertError is caught; another exception escapes and fails the test. A payload that
  // unexpectedly reads yields "none", which matches no expected message.
  try {
    draw();
  } catch (const EConvertError& error) {
    return error.what();
  }
  return "none";
}

TEST(WhiteboardSurface, StartsWhite640By480) {
  Whiteboard board;
  EXPECT_EQ(board.Image().width(), 640);
  EXPECT_EQ(board.Image().height(), 480);
  EXPECT_EQ(board.Image().format(), QImage::Format_RGB32);
  EXPECT_TRUE(AllWhite(board.Image()));
  EXPECT_FALSE(board.Drawing);
  EXPECT_EQ(board.StrokeCount, 0);
}

TEST(WhiteboardSurface, ClearFillsWhiteAgain) {
  Whiteboard board;
  board.DrawPiece("0:0:639:479:");
  board.DrawPiece("0:479:639:0:");
  // Makes sure there is something to erase, as otherwise Clear could do nothing and the test would
  // still pass.
  ASSERT_GT(CountBlack(board.Image()), 0);
  board.Clear();
  EXPECT_TRUE(AllWhite(board.Image()));
}

// A piece needs two points, so the release repeats the pressed position. The line between equal
// points has no pixels, since its end is left out.
TEST(WhiteboardStroke, ClickWithoutMovingSendsTwoEqualPointsAndDrawsNothing) {
  Whiteboard board;
  board.Press(5, 6);
  EXPECT_TRUE(board.Drawing);
  EXPECT_EQ(board.Release(5, 6), "@DRAW:5:6:5:6:");
  EXPECT_FALSE(board.Drawing);
  EXPECT_TRUE(AllWhite(board.Image()));
}

// The press and 62 moves make 63 points, one short of a full piece, so no move returns a message.
// The release adds the 64th and sends them all together.
TEST(WhiteboardStroke, SixtyTwoMovesSendOnePieceOfSixtyFourPointsAtRelease) {
  Whiteboard board;
  std::vector<StrokePoint> points = {PathPoint(0)};
  board.Press(points[0].x, points[0].y);
  for (int n = 1; n <= 62; ++n) {
    points.push_back(PathPoint(n));
    EXPECT_EQ(board.Move(points.back().x, points.back().y), std::nullopt) << "move " << n;
  }
  EXPECT_EQ(board.StrokeCount, 63);
  points.push_back(PathPoint(63));
  EXPECT_EQ(board.Release(points.back().x, points.back().y), Piece(points));
  EXPECT_EQ(points.size(), 64u);
}

// The 63rd move brings the 64th point and so returns a full piece itself, without waiting for the
// release.
TEST(WhiteboardStroke, SixtyThreeMovesSendAFullPieceThenTheRest) {
  Whiteboard board;
  std::vector<StrokePoint> first = {PathPoint(0)};
  board.Press(first[0].x, first[0].y);
  for (int n = 1; n <= 62; ++n) {
    first.push_back(PathPoint(n));
    ASSERT_EQ(board.Move(first.back().x, first.back().y), std::nullopt) << "move " << n;
  }
  first.push_back(PathPoint(63));
  EXPECT_EQ(board.Move(first.back().x, first.back().y), Piece(first));
  EXPECT_EQ(first.size(), 64u);
  // The last point sent stays behind as the first of the next piece; without it the receiver would
  // see a gap between the two.
  EXPECT_EQ(board.StrokeCount, 1);
  EXPECT_TRUE(board.Drawing);

  EXPECT_EQ(board.Release(500, 400), Piece({PathPoint(63), {500, 400}}));
}

// After the first piece each further one needs only 63 new points, because it begins with the
// point that ended the one before.
TEST(WhiteboardStroke, LongStrokePiecesJoinAtTheirSharedPoints) {
  Whiteboard board;
  board.Press(PathPoint(0).x, PathPoint(0).y);
  std::vector<std::string> sent;
  for (int n = 1; n <= 200; ++n) {
    if (auto piece = board.Move(PathPoint(n).x, PathPoint(n).y)) sent.push_back(*piece);
  }
  sent.push_back(*board.Release(PathPoint(201).x, PathPoint(201).y));

  // Pieces end at moves 63, 126 and 189; the release piece holds 189..201.
  auto range = [](int from, int to) {
    // Both ends are included, which is why neighbouring ranges below name the same point twice.
    std::vector<StrokePoint> points;
    for (int n = from; n <= to; ++n) points.push_back(PathPoint(n));
    return Piece(points);
  };
  const std::vector<std::string> expected = {range(0, 63), range(63, 126), range(126, 189),
                                             range(189, 201)};
  EXPECT_EQ(sent, expected);
}

TEST(WhiteboardStroke, MovesWithoutAStrokeDoNothing) {
  Whiteboard board;
  EXPECT_EQ(board.Move(10, 10), std::nullopt);
  EXPECT_EQ(board.Move(100, 100), std::nullopt);
  EXPECT_TRUE(AllWhite(board.Image()));
  EXPECT_EQ(board.StrokeCount, 0);

  // A finished click returns the board to its idle state without painting, so the surface can
  // still be checked for pure white after the next move.
  board.Press(0, 0);
  ASSERT_TRUE(board.Release(0, 0).has_value());
  EXPECT_EQ(board.Move(50, 50), std::nullopt);
  EXPECT_TRUE(AllWhite(board.Image()));
}

TEST(WhiteboardStroke, ReleaseWithoutAStrokeDoesNothing) {
  Whiteboard board;
  EXPECT_EQ(board.Release(10, 10), std::nullopt);
  board.Press(1, 1);
  ASSERT_TRUE(board.Release(2, 2).has_value());
  EXPECT_EQ(board.Release(30, 30), std::nullopt);
  EXPECT_EQ(CountBlack(board.Image()), 1);  // only (1, 1)
}

// A second press drops the points gathered so far: the count falls from three to one, and the
// release message holds nothing of the first stroke.
TEST(WhiteboardStroke, PressDuringAStrokeStartsANewOne) {
  Whiteboard board;
  board.Press(1, 1);
  board.Move(5, 1);
  board.Move(9, 1);
  board.Press(20, 20);
  EXPECT_EQ(board.StrokeCount, 1);
  EXPECT_EQ(board.Release(22, 20), "@DRAW:20:20:22:20:");
}

// Clipping concerns only the picture. The message must carry the raw coordinates, even the ends of
// the 32-bit range.
TEST(WhiteboardStroke, PositionsOutsideTheSurfaceAreSentUnchanged) {
  Whiteboard board;
  board.Press(-5, -7);
  board.Move(-100, 500);
  board.Move(kMin, kMax);
  board.Move(-1, kMin);
  EXPECT_EQ(board.Release(700, -1),
            "@DRAW:-5:-7:-100:500:-2147483648:2147483647:-1:-2147483648:700:-1:");
  EXPECT_TRUE(AllWhite(board.Image()));  // every line of it misses the surface
}

TEST(WhiteboardStroke, DrawsEachLineLocallyAtOnce) {
  Whiteboard board;
  board.Press(10, 10);
  EXPECT_TRUE(AllWhite(board.Image()));
  board.Move(20, 10);
  // The line covers x from 10 to 19, leaving (20, 10) for whichever line starts there next.
  EXPECT_EQ(CountBlack(board.Image()), 10);
  EXPECT_EQ(board.Image().pixel(10, 10), kBlack);
  EXPECT_EQ(board.Image().pixel(19, 10), kBlack);
  EXPECT_EQ(board.Image().pixel(20, 10), kWhite);

  board.Release(20, 15);  // from (20, 10), the last point, downwards
  // The second line adds (20, 10) to (20, 14), five pixels to the earlier ten.
  EXPECT_EQ(CountBlack(board.Image()), 15);
  EXPECT_EQ(board.Image().pixel(20, 10), kBlack);
  EXPECT_EQ(board.Image().pixel(20, 14), kBlack);
  EXPECT_EQ(board.Image().pixel(20, 15), kWhite);
}

// The last point is kept at 650 rather than pulled back to the edge, so the release line crosses
// the full width. The ten pixels it shares with the move count once.
TEST(WhiteboardStroke, ADraggedStrokeLeavingTheSurfaceDrawsOnlyItsVisiblePart) {
  Whiteboard board;
  board.Press(630, 5);
  board.Move(650, 5);
  board.Release(-10, 5);
  // (630..639, 5) from the move, then (0..639, 5) from the release line.
  EXPECT_EQ(CountBlack(board.Image()), 640);
}

TEST(WhiteboardPiece, DrawsFromTheFirstPointTowardsTheSecond) {
  Whiteboard board;
  board.DrawPiece("1:2:3:4:");
  EXPECT_EQ(board.Image().pixel(1, 2), kBlack);
  EXPECT_EQ(board.Image().pixel(2, 3), kBlack);
  EXPECT_EQ(board.Image().pixel(3, 4), kWhite);
  EXPECT_EQ(CountBlack(board.Image()), 2);
}

TEST(WhiteboardPiece, BlanksAroundNumbersChangeNothing) {
  Whiteboard plain;
  plain.DrawPiece("10:20:300:40:5:400:");
  Whiteboard blank;
  blank.DrawPiece(" 10 :20\t:  300:40  :\r5:400 :");
  EXPECT_TRUE(plain.Image() == blank.Image());
  // Two blank boards would also be equal, so this proves that the payload really drew.
  EXPECT_GT(CountBlack(plain.Image()), 0);
}

TEST(WhiteboardPiece, ReadsHexadecimalFieldsAsTheIntegerParserDoes) {
  Whiteboard board;
  // $A is 10 and 0x14 is 20, so the line covers x from 10 to 19 on the top row.
  board.DrawPiece("$A:0:0x14:0:");
  EXPECT_EQ(CountBlack(board.Image()), 10);
  EXPECT_EQ(board.Image().pixel(10, 0), kBlack);
}

struct BadPiece {
  // Becomes part of the GoogleTest test name, so it must be unique in the list and free of blanks
  // and punctuation.
  const char* name;
  const char* payload;
  const char* message;
  int black;  // pixels of the lines drawn before the failing field
};

class WhiteboardBadPiece : public testing::TestWithParam<BadPiece> {};

// Lines are painted as their points are read, and a later bad field does not take them back.
TEST_P(WhiteboardBadPiece, FailsAtTheFieldAndKeepsEarlierLines) {
  const BadPiece& c = GetParam();
  Whiteboard board;
  EXPECT_EQ(ConvertErrorOf([&] { board.DrawPiece(c.payload); }), c.message);
  EXPECT_EQ(CountBlack(board.Image()), c.black);
}

// The pixel counts follow from the complete lines. In TwoLinesThenOddCount, (0,0) to (10,0) gives
// 10 and (10,0) to (10,5) gives 5, making 15 before the lone 7 fails for want of a y.
INSTANTIATE_TEST_SUITE_P(
    Payloads, WhiteboardBadPiece,
    testing::Values(
        BadPiece{"Empty", "", "'' is not a valid integer value", 0},
        BadPiece{"SinglePoint", "1:2:", "'' is not a valid integer value", 0},
        BadPiece{"ThreeNumbersMissY", "1:2:3:", "'' is not a valid integer value", 0},
        BadPiece{"LastNumberWithoutColon", "1:2:3:4", "'' is not a valid integer value", 0},
        BadPiece{"OddCountAfterALine", "1:2:3:4:5:", "'' is not a valid integer value", 2},
        BadPiece{"TwoLinesThenOddCount", "0:0:10:0:10:5:7:", "'' is not a valid integer value", 15},
        BadPiece{"NotNumbers", "a:b:", "'a' is not a valid integer value", 0},
        BadPiece{"NotANumberInTheSecondPoint", "1:2:3:x:", "'x' is not a valid integer value", 0},
        BadPiece{"ErrorNamesTheTrimmedField",
                 "0:0:10:0: 1 2 :3:", "'1 2' is not a valid integer value", 10},
        BadPiece{"EmptyFieldBetweenColons", "1::3:4:", "'' is not a valid integer value", 0},
        BadPiece{"BeyondThe32BitRange",
                 "0:0:2147483648:0:", "'2147483648' is not a valid integer value", 0}),
    [](const testing::TestParamInfo<BadPiece>& info) { return std::string(info.param.name); });

TEST(WhiteboardPiece, AReceivedStrokeDrawsTheSamePictureAsTheSender) {
  Whiteboard sender;
  sender.Press(PathPoint(0).x, PathPoint(0).y);
  // The results of Move can be ignored here: with the press these are 63 points, so no piece fills
  // up and the release returns the whole stroke.
  for (int n = 1; n <= 62; ++n) sender.Move(PathPoint(n).x, PathPoint(n).y * 2 % 480);
  const std::string piece = *sender.Release(300, 470);

  Whiteboard receiver;
  const std::string prefix = "@DRAW:";
  ASSERT_EQ(piece.substr(0, prefix.size()), prefix);
  receiver.DrawPiece(std::string_view(piece).substr(prefix.size()));
  EXPECT_TRUE(sender.Image() == receiver.Image());
  EXPECT_GT(CountBlack(receiver.Image()), 64);
}

// Receiving a piece in the middle of a local stroke must not move the point from which that stroke
// continues. A shared position would draw a slanted line from (110, 100) and spoil the count of
// 20.
TEST(WhiteboardPiece, ReceivedPiecesAndTheLocalStrokeKeepTheirOwnPens) {
  Whiteboard board;
  board.Press(0, 0);
  board.DrawPiece("100:100:110:100:");
  board.Move(10, 0);  // from the stroke's last point (0, 0), not from (110, 100)
  EXPECT_EQ(CountBlack(board.Image()), 20);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(board.Image().pixel(x, 0), kBlack) << x;

  board.DrawPiece("200:200:200:210:");  // begins at its own first point
  EXPECT_EQ(CountBlack(board.Image()), 30);
  EXPECT_EQ(board.Image().pixel(200, 200), kBlack);
}

TEST(WhiteboardPiece, EndsOfThe32BitRangeDrawOnlyTheVisiblePart) {
  Whiteboard board;
  board.DrawPiece("-2147483648:0:2147483647:479:");
  QImage expected(640, 480, QImage::Format_RGB32);
  expected.fill(kWhite);
  // The expected picture comes from DrawLine itself, so this compares the reading and passing on
  // of the points, not the choice of pixels.
  DrawLine(expected, {kMin, 0}, {kMax, 479});
  EXPECT_TRUE(board.Image() == expected);

  board.Clear();
  // The first line has slope one and crosses the surface from (0, 0) to (479, 479). The second
  // runs along row 2147483647, far below it.
  board.DrawPiece("-2147483648:-2147483648:2147483647:2147483647:-2147483648:2147483647:");
  EXPECT_EQ(CountBlack(board.Image()), 480);  // the diagonal; the way back misses
}

constexpr PenStyle kRedSix{0xFF0000, 6};

// The colour must include full alpha, as qRgb gives it; a bare PenStyle colour such as 0xFF0000
// would match nothing.
int CountColour(const QImage& image, QRgb colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == colour ? 1 : 0;
  }
  return count;
}

TEST(WhiteboardPen, AStyledStrokeGoesOutAsStyledPieces) {
  Whiteboard board;
  board.SetPen(kRedSix);
  board.Press(10, 10);
  EXPECT_EQ(board.Move(20, 10), std::nullopt);
  EXPECT_EQ(board.Release(20, 30), "@STROKE:FF0000:6:10:10:20:10:20:30:");
  // Both ends are drawn, with the pen's disc.
  EXPECT_EQ(board.Image().pixel(7, 10), qRgb(255, 0, 0));
  // An even width cannot be centred on a pixel: width 6 reaches three pixels left of the point but
  // two to the right, so 7 and 22 are red while 23 stays white.
  EXPECT_EQ(board.Image().pixel(22, 30), qRgb(255, 0, 0));
  EXPECT_EQ(board.Image().pixel(23, 30), kWhite);
  EXPECT_EQ(board.Image().pixel(20, 33), kWhite);
}

// The message form follows the pen in use, not whether SetPen was ever called. Plain lines also
// keep leaving out their end, hence 4 pixels.
TEST(WhiteboardPen, TheBlackOnePixelPenStaysPlain) {
  Whiteboard board;
  board.SetPen({0xFF0000, 3});
  board.SetPen(kPlainPen);
  board.Press(1, 1);
  EXPECT_EQ(board.Release(5, 1), "@DRAW:1:1:5:1:");
  EXPECT_EQ(CountBlack(board.Image()), 4);
}

// Press fixes the pen for the whole stroke, because a piece has room for only one colour and
// width. A pen set meanwhile applies from the next press.
TEST(WhiteboardPen, AStrokeKeepsThePenItStartedWith) {
  Whiteboard board;
  board.SetPen(kRedSix);
  board.Press(0, 0);
  board.SetPen(kPlainPen);
  EXPECT_EQ(board.Release(1, 0), "@STROKE:FF0000:6:0:0:1:0:");
  board.Press(50, 50);
  EXPECT_EQ(board.Release(52, 50), "@DRAW:50:50:52:50:");
}

// Unlike a plain click, a styled one leaves a mark, since the pen's shape is drawn at the end
// point too. At width 3 that is a full block of 3 by 3.
TEST(WhiteboardPen, AStyledClickIsADot) {
  Whiteboard board;
  board.SetPen({0x0000FF, 3});
  board.Press(100, 100);
  EXPECT_EQ(board.Release(100, 100), "@STROKE:0000FF:3:100:100:100:100:");
  EXPECT_EQ(CountColour(board.Image(), qRgb(0, 0, 255)), 9);
}

TEST(WhiteboardPen, TheEraserPaintsWhite) {
  Whiteboard board;
  board.DrawPiece("0:50:639:50:");
  board.SetPen({0xFFFFFF, 12});
  board.Press(100, 40);
  board.Release(100, 60);
  // The black row covers x from 0 to 638, which is 639 pixels. The eraser crosses it vertically
  // and removes as many as it is wide.
  EXPECT_EQ(CountBlack(board.Image()), 639 - 12);
}

TEST(WhiteboardPen, AReceivedStyledStrokeDrawsTheSenderPicture) {
  // 130 moves: three pieces joined at their shared points, some of it
  // beyond the edges.
  Whiteboard sender;
  sender.SetPen({0x800080, 12});
  std::vector<std::string> pieces;
  sender.Press(-20, 300);
  for (int n = 1; n <= 130; ++n) {
    // x runs from -14 to 760, so the stroke enters at the left edge and leaves at the right.
    // Pieces fill at moves 63 and 126, and the release sends the third.
    if (auto piece = sender.Move(n * 6 - 20, 240 + (n * 37) % 300 - 100)) pieces.push_back(*piece);
  }
  pieces.push_back(*sender.Release(630, 470));
  ASSERT_EQ(pieces.size(), 3u);

  Whiteboard receiver;
  for (const std::string& piece : pieces) {
    ASSERT_TRUE(piece.starts_with("@STROKE:800080:12:")) << piece;
    // The prefix "@STROKE:" is 8 characters long, and the reader expects the payload after it.
    receiver.DrawStyledPiece(ReadStyledPiece(std::string_view(piece).substr(8)));
  }
  EXPECT_TRUE(sender.Image() == receiver.Image());
  // Rules out two empty boards: the stroke must have left more than 1560 purple pixels.
  EXPECT_GT(CountColour(receiver.Image(), qRgb(0x80, 0, 0x80)), 130 * 12);
}

}  // namespace
}  // namespace yoriba
