/*
 * Checks DrawLine, DrawStyledLine and InPenDisc against hand-written pixels and against slow
 * reference drawings built from the definition of a line. A line takes one step per pixel along
 * its longer axis and rounds the shorter one through MinorOffset, which the three references
 * share. NaiveLine walks each step; ScanLine finds the same pixels from the image's side, so it
 * can follow lines across the 32-bit range, and is itself checked against NaiveLine.
 * ReferenceStyledLine does likewise for wide pens, stamping a disc at each step. Failures against
 * a reference name the line and, for the drawing functions, the first differing pixel.
 */
#include "whiteboard/line_raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace yoriba {
namespace {

// The difference of two 32-bit coordinates can reach 2^32 - 1, so 2 * i * minor can come near
// 2^65, too much for 64 bits. __extension__ keeps a pedantic compiler from objecting to the type.
__extension__ typedef __int128 Int128;

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;

QImage WhiteImage(int width = 640, int height = 480) {
  QImage image(width, height, QImage::Format_RGB32);
  // A new QImage holds undefined pixels, so it must be filled before it can be compared.
  image.fill(kWhite);
  return image;
}

struct Pixel {
  int x;
  int y;
  bool operator==(const Pixel&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Pixel& p) {
  return out << "(" << p.x << "," << p.y << ")";
}

std::vector<Pixel> BlackPixels(const QImage& image) {
  std::vector<Pixel> pixels;
  // Rows outside, columns inside: expected lists must follow this order, so the line up from (0,
  // 3) is listed as (2, 1), (1, 2), (0, 3).
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) == kBlack) pixels.push_back({x, y});
    }
  }
  return pixels;
}

std::string Describe(StrokePoint from, StrokePoint to) {
  std::ostringstream text;
  text << "(" << from.x << "," << from.y << ") -> (" << to.x << "," << to.y << ")";
  return text.str();
}

// Where two images of the same size first differ, for a readable failure.
std::string FirstDifference(const QImage& expected, const QImage& actual) {
  for (int y = 0; y < expected.height(); ++y) {
    for (int x = 0; x < expected.width(); ++x) {
      if (expected.pixel(x, y) != actual.pixel(x, y)) {
        std::ostringstream text;
        text << "pixel (" << x << "," << y << ") expected "
             << (expected.pixel(x, y) == kBlack ? "black" : "white");
        return text.str();
      }
    }
  }
  return "none";
}

// Minor offset of step i: i * minor / major rounded, halves away from the
// start point.
int64_t MinorOffset(Int128 i, Int128 minor_length, Int128 major_length) {
  // Adding half the divisor before the division rounds to nearest, and an exact half goes up. For
  // minor 2 and major 4, steps 0 to 3 give 0, 1, 1, 2, as 1 * 2 / 4 = 0.5 becomes 1. The arguments
  // must not be negative, as division cuts towards zero, and major_length must not be zero.
  return static_cast<int64_t>((2 * i * minor_length + major_length) / (2 * major_length));
}

// Walks every step of the line from start to end and keeps the pixels that
// fall inside. Only feasible for lines up to a few million steps.
void NaiveLine(QImage& image, StrokePoint from, StrokePoint to) {
  // Widened before subtracting, since the way from kMin to kMax is 2^32 - 1 and overflows 32 bits.
  const int64_t dx = int64_t{to.x} - from.x;
  const int64_t dy = int64_t{to.y} - from.y;
  const int64_t adx = dx < 0 ? -dx : dx;
  const int64_t ady = dy < 0 ? -dy : dy;
  // Direction is kept apart from length, so a tie moves away from the start on either side: from
  // (100, 100) to (96, 102) step 1 lands on (99, 101), and on the mirrored line to (104, 102) it
  // lands on (101, 101).
  const int64_t sx = dx < 0 ? -1 : 1;
  const int64_t sy = dy < 0 ? -1 : 1;
  // At 45 degrees both axes are equally long and either choice gives the same pixels, because k
  // equals i.
  const bool x_major = adx >= ady;
  const int64_t steps = x_major ? adx : ady;
  // The step at the end point is left out, so a line from a point to itself has no steps and draws
  // nothing; that also keeps a zero length out of the division.
  for (int64_t i = 0; i < steps; ++i) {
    const int64_t k = MinorOffset(i, x_major ? ady : adx, steps);
    const int64_t x = from.x + sx * (x_major ? i : k);
    const int64_t y = from.y + sy * (x_major ? k : i);
    if (x >= 0 && y >= 0 && x < image.width() && y < image.height()) {
      image.setPixel(static_cast<int>(x), static_cast<int>(y), kBlack);
    }
  }
}

// Same pixels as NaiveLine, found by visiting each column (x-major lines) or
// row (y-major lines) of the image once, so any line length is feasible.
void ScanLine(QImage& image, StrokePoint from, StrokePoint to) {
  const int64_t dx = int64_t{to.x} - from.x;
  const int64_t dy = int64_t{to.y} - from.y;
  const int64_t adx = dx < 0 ? -dx : dx;
  const int64_t ady = dy < 0 ? -dy : dy;
  const int64_t sx = dx < 0 ? -1 : 1;
  const int64_t sy = dy < 0 ? -1 : 1;
  const bool x_major = adx >= ady;
  const int64_t steps = x_major ? adx : ady;
  // An x-major line has at most one step in a column and a y-major one in a row, so the work is
  // bounded by the image size, not the line length.
  const int extent = x_major ? image.width() : image.height();
  for (int c = 0; c < extent; ++c) {
    // Turns the column or row back into its step number. For a line going left from x = 104,
    // column 102 is (102 - 104) * -1 = 2.
    const int64_t i = x_major ? (c - int64_t{from.x}) * sx : (c - int64_t{from.y}) * sy;
    // Positions before the start or from the end point on hold no step of this line; for a single
    // point this skips each of them before MinorOffset could divide by zero.
    if (i < 0 || i >= steps) continue;
    const int64_t k = MinorOffset(i, x_major ? ady : adx, steps);
    const int64_t x = x_major ? c : from.x + sx * k;
    const int64_t y = x_major ? from.y + sy * k : c;
    if (x >= 0 && y >= 0 && x < image.width() && y < image.height()) {
      image.setPixel(static_cast<int>(x), static_cast<int>(y), kBlack);
    }
  }
}

enum class Reference { kNaive, kScan };

// Compares DrawLine with a reference line by line on two images that are
// reused, since allocating fresh images for each line would dominate the
// time of the larger tables.
class ReferenceComparison {
 public:
  explicit ReferenceComparison(int width = 640, int height = 480)
      : expected_(WhiteImage(width, height)), actual_(WhiteImage(width, height)) {}

  // A failed ASSERT leaves only this method, so a loop that should stop at the first bad line asks
  // HasFatalFailure itself.
  void Expect(StrokePoint from, StrokePoint to, Reference reference) {
    expected_.fill(kWhite);
    actual_.fill(kWhite);
    if (reference == Reference::kNaive) {
      NaiveLine(expected_, from, to);
    } else {
      ScanLine(expected_, from, to);
    }
    DrawLine(actual_, from, to);
    ASSERT_TRUE(expected_ == actual_)
        << Describe(from, to) << ": first difference at " << FirstDifference(expected_, actual_);
  }

 private:
  QImage expected_;
  QImage actual_;
};

struct ExactCase {
  const char* name;
  StrokePoint from;
  StrokePoint to;
  std::vector<Pixel> pixels;  // in row-major order, as BlackPixels lists them
};

class ExactPixels : public testing::TestWithParam<ExactCase> {};

void PrintTo(const ExactCase& c, std::ostream* out) { *out << c.name; }

TEST_P(ExactPixels, SetsExactlyThesePixels) {
  const ExactCase& c = GetParam();
  QImage image = WhiteImage();
  DrawLine(image, c.from, c.to);
  // The whole image is searched, so a stray black pixel fails the case just as a gap does.
  EXPECT_EQ(BlackPixels(image), c.pixels);
}

// The octant rows share the slope 2:4 (a tie at every other step) or 2:5
// (no tie), mirrored into each octant around (100, 100).
INSTANTIATE_TEST_SUITE_P(
    Lines, ExactPixels,
    testing::Values(
        ExactCase{"PointToItself", {7, 7}, {7, 7}, {}},
        ExactCase{"SingleStepRight", {7, 7}, {8, 7}, {{7, 7}}},
        ExactCase{"HorizontalRight", {5, 5}, {9, 5}, {{5, 5}, {6, 5}, {7, 5}, {8, 5}}},
        ExactCase{"HorizontalLeft", {9, 5}, {5, 5}, {{6, 5}, {7, 5}, {8, 5}, {9, 5}}},
        ExactCase{"VerticalDown", {5, 5}, {5, 8}, {{5, 5}, {5, 6}, {5, 7}}},
        ExactCase{"VerticalUp", {5, 8}, {5, 5}, {{5, 6}, {5, 7}, {5, 8}}},
        ExactCase{"Diagonal45DownRight", {0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
        ExactCase{"Diagonal45UpLeft", {3, 3}, {0, 0}, {{1, 1}, {2, 2}, {3, 3}}},
        ExactCase{"Diagonal45UpRight", {0, 3}, {3, 0}, {{2, 1}, {1, 2}, {0, 3}}},
        ExactCase{"OctantEastSouthEast",
                  {100, 100},
                  {104, 102},
                  {{100, 100}, {101, 101}, {102, 101}, {103, 102}}},
        ExactCase{"OctantSouthSouthEast",
                  {100, 100},
                  {102, 104},
                  {{100, 100}, {101, 101}, {101, 102}, {102, 103}}},
        ExactCase{"OctantSouthSouthWest",
                  {100, 100},
                  {98, 104},
                  {{100, 100}, {99, 101}, {99, 102}, {98, 103}}},
        ExactCase{"OctantWestSouthWest",
                  {100, 100},
                  {96, 102},
                  {{100, 100}, {98, 101}, {99, 101}, {97, 102}}},
        ExactCase{"OctantWestNorthWest",
                  {100, 100},
                  {96, 98},
                  {{97, 98}, {98, 99}, {99, 99}, {100, 100}}},
        ExactCase{"OctantNorthNorthWest",
                  {100, 100},
                  {98, 96},
                  {{98, 97}, {99, 98}, {99, 99}, {100, 100}}},
        ExactCase{"OctantNorthNorthEast",
                  {100, 100},
                  {102, 96},
                  {{102, 97}, {101, 98}, {101, 99}, {100, 100}}},
        ExactCase{"OctantEastNorthEast",
                  {100, 100},
                  {104, 98},
                  {{103, 98}, {101, 99}, {102, 99}, {100, 100}}},
        ExactCase{"ShallowWithoutTie",
                  {10, 10},
                  {15, 12},
                  {{10, 10}, {11, 10}, {12, 11}, {13, 11}, {14, 12}}},
        ExactCase{"SteepWithoutTie",
                  {10, 10},
                  {12, 15},
                  {{10, 10}, {10, 11}, {11, 12}, {11, 13}, {12, 14}}},
        ExactCase{"FromOutsideTopLeft", {-3, -3}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
        ExactCase{"FromBeyondRightEdge", {645, 7}, {636, 7}, {{637, 7}, {638, 7}, {639, 7}}},
        ExactCase{"DownTheBottomRow", {637, 479}, {645, 479}, {{637, 479}, {638, 479}, {639, 479}}},
        ExactCase{"JustBelowTheSurface", {0, 480}, {639, 480}, {}},
        ExactCase{"JustLeftOfTheSurface", {-1, 0}, {-1, 479}, {}},
        ExactCase{"AcrossTheCornerOutside", {-5, 3}, {3, -5}, {}},
        ExactCase{"ClippedThroughTheCorner", {-2, 2}, {2, -2}, {{0, 0}}},
        ExactCase{"EndsOnTheSurfaceFromOutside", {-10, 0}, {1, 0}, {{0, 0}}}),
    [](const testing::TestParamInfo<ExactCase>& info) { return std::string(info.param.name); });

TEST(LineRaster, LeavesTheEndPixelAlone) {
  QImage image = WhiteImage();
  image.setPixel(20, 15, qRgb(255, 0, 0));
  DrawLine(image, {10, 10}, {20, 15});
  EXPECT_EQ(image.pixel(10, 10), kBlack);
  EXPECT_EQ(image.pixel(20, 15), qRgb(255, 0, 0));
  // The longer side is 10, so steps 0 to 9 are black and the end stays red.
  EXPECT_EQ(BlackPixels(image).size(), 10u);
}

TEST(LineRaster, ReplacesWhateverColourWasThere) {
  QImage image = WhiteImage();
  image.fill(qRgb(10, 200, 30));
  DrawLine(image, {0, 0}, {2, 0});
  EXPECT_EQ(image.pixel(0, 0), kBlack);
  EXPECT_EQ(image.pixel(1, 0), kBlack);
  EXPECT_EQ(image.pixel(2, 0), qRgb(10, 200, 30));
}

// Every line between points of a band around a small image, clipped and
// compared against the full walk: covers each edge, corner and octant.
TEST(LineRaster, AllShortLinesAroundASmallImageMatchTheFullWalk) {
  ReferenceComparison compare(7, 5);
  // 16 values of x and 14 of y give 224 points and 50176 lines, from 4 pixels before the image to
  // 5 beyond it.
  for (int x0 = -4; x0 <= 11; ++x0) {
    for (int y0 = -4; y0 <= 9; ++y0) {
      for (int x1 = -4; x1 <= 11; ++x1) {
        for (int y1 = -4; y1 <= 9; ++y1) {
          compare.Expect({x0, y0}, {x1, y1}, Reference::kNaive);
          if (HasFatalFailure()) return;
        }
      }
    }
  }
}

TEST(LineRaster, RandomLinesNearTheSurfaceMatchTheFullWalk) {
  ReferenceComparison compare;
  // The fixed seed draws the same lines on each run, so a failure can be repeated.
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int32_t> coordinate(-3000, 3000);
  for (int n = 0; n < 3000; ++n) {
    // Braces evaluate from left to right, so x is drawn before y; as function arguments the order
    // would be open.
    const StrokePoint from{coordinate(random), coordinate(random)};
    const StrokePoint to{coordinate(random), coordinate(random)};
    compare.Expect(from, to, Reference::kNaive);
    if (HasFatalFailure()) return;
  }
}

TEST(LineRaster, LongLinesMatchTheFullWalk) {
  ReferenceComparison compare;
  const std::vector<std::pair<StrokePoint, StrokePoint>> lines = {
      {{-1000000, -700000}, {1000000, 800000}},
      {{1000000, 800000}, {-1000000, -700000}},
      {{320, -1000000}, {300, 1000000}},
      {{-999999, 479}, {999999, 0}},
      {{-1000000, -1000000}, {1000000, 1000000}},
      {{5, 5}, {1000000, 3}},
      {{-1000000, 240}, {639, 241}},
  };
  for (const auto& [from, to] : lines) {
    compare.Expect(from, to, Reference::kNaive);
  }
}

TEST(LineRaster, TheScanReferenceAgreesWithTheFullWalk) {
  // Trust in the scan reference used for the 32-bit range below.
  std::mt19937 random(7);
  std::uniform_int_distribution<int32_t> coordinate(-5000, 5000);
  QImage naive = WhiteImage();
  QImage scan = WhiteImage();
  for (int n = 0; n < 300; ++n) {
    const StrokePoint from{coordinate(random), coordinate(random)};
    const StrokePoint to{coordinate(random), coordinate(random)};
    naive.fill(kWhite);
    NaiveLine(naive, from, to);
    scan.fill(kWhite);
    ScanLine(scan, from, to);
    ASSERT_TRUE(naive == scan) << Describe(from, to);
  }
}

TEST(LineRaster, LinesAcrossTheWhole32BitRange) {
  ReferenceComparison compare;
  struct Case {
    StrokePoint from;
    StrokePoint to;
    size_t black;  // pixels expected, checked besides the reference
  };
  // A row crossed from edge to edge gives 640 pixels and a column 480. The diagonal from (kMin,
  // kMin) has x equal to y and leaves through the bottom after 480. The one from (kMin, kMax)
  // keeps x + y at -1, because kMin + kMax is -1, and so just misses the corner of the surface.
  const std::vector<Case> cases = {
      {{kMin, 240}, {kMax, 240}, 640},   {{kMax, 240}, {kMin, 240}, 640},
      {{320, kMin}, {320, kMax}, 480},   {{kMin, kMin}, {kMax, kMax}, 480},
      {{kMax, kMax}, {kMin, kMin}, 480}, {{kMin, kMax}, {kMax, kMin}, 0},
      {{kMin, kMin}, {kMin, kMax}, 0},   {{kMax, kMin}, {kMin, kMin}, 0},
      {{kMax, kMax}, {kMax, kMax}, 0},
  };
  for (const Case& c : cases) {
    QImage image = WhiteImage();
    DrawLine(image, c.from, c.to);
    // The count does not pass through MinorOffset, so an error shared with the reference would
    // still show.
    EXPECT_EQ(BlackPixels(image).size(), c.black) << Describe(c.from, c.to);
    compare.Expect(c.from, c.to, Reference::kScan);
  }
}

TEST(LineRaster, FarEndpointsMatchTheScanReference) {
  ReferenceComparison compare;
  // Slopes next to flat, upright and 45 degrees, where rounding has the longest way to go wrong.
  // From (kMin, 1) to (kMax, 0) the line changes its row once in 2^32 - 1 steps: the move from row
  // 1 to row 0 falls on x = 0, at step 2^31.
  const std::vector<std::pair<StrokePoint, StrokePoint>> fixed = {
      {{kMin, 0}, {kMax, 479}},         {{kMax, 479}, {kMin, 0}},
      {{0, kMin}, {639, kMax}},         {{639, kMax}, {0, kMin}},
      {{kMin, 1}, {kMax, 0}},           {{kMin, kMin + 1}, {kMax, kMax}},
      {{kMin + 1, kMin}, {kMax, kMax}}, {{kMin, -kMax}, {kMax, kMax - 1}},
      {{kMin, 100}, {5, 101}},          {{5, 101}, {kMin, 100}},
      {{100, 100}, {kMax, kMin}},
  };
  for (const auto& [from, to] : fixed) {
    compare.Expect(from, to, Reference::kScan);
  }

  // Lines with one or both ends far away that pass through or near the
  // surface, at every slope.
  std::mt19937 random(99);
  std::uniform_int_distribution<int32_t> anywhere(kMin, kMax);
  std::uniform_int_distribution<int32_t> near(-50, 700);
  std::uniform_int_distribution<int32_t> scale(0, 31);
  for (int n = 0; n < 600; ++n) {
    const StrokePoint middle{near(random), near(random)};
    StrokePoint from;
    StrokePoint to;
    switch (n % 3) {
      case 0:
        from = middle;
        to = {anywhere(random), anywhere(random)};
        break;
      case 1:
        from = {anywhere(random), anywhere(random)};
        to = middle;
        break;
      default: {
        // Both ends far out on opposite sides of the middle point.
        const int64_t dx = anywhere(random) >> scale(random);
        // Separate shifts give dx and dy magnitudes from the full range down to 0 or -1, so slopes
        // run from nearly flat to nearly upright; without them dx and dy would mostly be of like
        // size.
        const int64_t dy = anywhere(random) >> scale(random);
        // The middle plus or minus a full-range offset can pass the 32-bit limits, so the sum is
        // cut back before it is narrowed; a line cut this way may miss the middle.
        auto clamp = [](int64_t v) {
          return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(v, kMin), kMax));
        };
        from = {clamp(middle.x - dx), clamp(middle.y - dy)};
        to = {clamp(middle.x + dx), clamp(middle.y + dy)};
      }
    }
    compare.Expect(from, to, Reference::kScan);
    if (HasFatalFailure()) return;
  }
}

// The pixels that a pen of the given width stamps for a dot at (10, 10),
// drawn as rows of '#' over the square from (10 - width, 10 - width) to
// (10 + width, 10 + width).
std::vector<std::string> DotPicture(int32_t width) {
  QImage image = WhiteImage(40, 40);
  // A line from a point to itself, which for DrawLine is nothing, is one stamp for a pen.
  DrawStyledLine(image, {10, 10}, {10, 10}, {0x000000, width});
  std::vector<std::string> rows;
  // The picture is larger than the disc, so pixels stamped too far out show as well. The width
  // must not exceed 10, or the rows would start above the image.
  for (int y = 10 - width; y <= 10 + width; ++y) {
    std::string row;
    for (int x = 10 - width; x <= 10 + width; ++x) row += image.pixel(x, y) == kBlack ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

TEST(PenDisc, SmallWidthsStampTheseDots) {
  struct Case {
    int32_t width;
    std::vector<std::string> rows;
  };
  // Odd widths centre on the pixel, even widths on its top-left corner.
  const Case cases[] = {
      {1, {"...", ".#.", "..."}},
      {2, {".....", ".##..", ".##..", ".....", "....."}},
      {3, {".......", ".......", "..###..", "..###..", "..###..", ".......", "......."}},
      {4,
       {".........", ".........", "...##....", "..####...", "..####...", "...##....", ".........", ".........",
        "........."}},
      {5,
       {"...........", "...........", "...........", "....###....", "...#####...", "...#####...", "...#####...",
        "....###....", "...........", "...........", "..........."}},
      {6,
       {".............", ".............", ".............", "....####.....", "...######....", "...######....",
        "...######....", "...######....", "....####.....", ".............", ".............", ".............",
        "............."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(DotPicture(c.width), c.rows);
  }
}

// For every width: exactly `width` pixels across along the middle row and
// column, and the same shape turned half a turn about the disc's centre.
TEST(PenDisc, EveryWidthIsThatManyPixelsAcrossAndSymmetric) {
  for (int32_t width = kMinPenWidth; width <= kMaxPenWidth; ++width) {
    SCOPED_TRACE(width);
    // An even disc is centred on a pixel corner, so it reaches one pixel less to the right and
    // down: width 4 covers -2 to 1, and the half turn maps -2 to 2 - 1 = 1.
    const int even = width % 2 == 0 ? 1 : 0;
    int across = 0;
    int down = 0;
    for (int d = -40; d <= 40; ++d) {
      across += InPenDisc(width, d, 0) ? 1 : 0;
      down += InPenDisc(width, 0, d) ? 1 : 0;
    }
    EXPECT_EQ(across, width);
    EXPECT_EQ(down, width);
    for (int dy = -40; dy <= 40; ++dy) {
      for (int dx = -40; dx <= 40; ++dx) {
        // Half a turn about the centre maps dx to -dx - even.
        ASSERT_EQ(InPenDisc(width, dx, dy), InPenDisc(width, -dx - even, -dy - even)) << dx << "," << dy;
        ASSERT_EQ(InPenDisc(width, dx, dy), InPenDisc(width, dy, dx)) << dx << "," << dy;
      }
    }
  }
}

// The styled line by its definition: every step from start to end, both
// included, found by visiting each column (x-major) or row (y-major) that a
// disc could reach from, and the whole disc stamped at each.
void ReferenceStyledLine(QImage& image, StrokePoint from, StrokePoint to, PenStyle pen) {
  const QRgb colour = 0xFF000000 | pen.colour;
  const auto stamp = [&](int64_t cx, int64_t cy) {
    // The square searched is about twice the disc in each direction, so the disc's shape comes
    // from InPenDisc alone.
    for (int dy = -pen.width; dy <= pen.width; ++dy) {
      for (int dx = -pen.width; dx <= pen.width; ++dx) {
        const int64_t x = cx + dx;
        const int64_t y = cy + dy;
        if (InPenDisc(pen.width, dx, dy) && x >= 0 && y >= 0 && x < image.width() && y < image.height()) {
          image.setPixel(static_cast<int>(x), static_cast<int>(y), colour);
        }
      }
    }
  };
  const int64_t dx = int64_t{to.x} - from.x;
  const int64_t dy = int64_t{to.y} - from.y;
  const int64_t adx = dx < 0 ? -dx : dx;
  const int64_t ady = dy < 0 ? -dy : dy;
  const int64_t sx = dx < 0 ? -1 : 1;
  const int64_t sy = dy < 0 ? -1 : 1;
  const bool x_major = adx >= ady;
  const int64_t steps = x_major ? adx : ady;
  // A dot has to be handled first: the loop below allows i equal to steps, so step 0 would reach
  // MinorOffset with a major length of 0.
  if (steps == 0) {
    stamp(from.x, from.y);
    return;
  }
  const int extent = x_major ? image.width() : image.height();
  // A disc centred just outside can still reach in, so the visit starts and ends one full pen
  // width beyond the image.
  for (int c = -kMaxPenWidth; c < extent + kMaxPenWidth; ++c) {
    const int64_t i = x_major ? (c - int64_t{from.x}) * sx : (c - int64_t{from.y}) * sy;
    // Unlike in the thin line, i equal to steps is kept, because a styled line draws its end
    // point.
    if (i < 0 || i > steps) continue;
    const int64_t k = MinorOffset(i, x_major ? ady : adx, steps);
    const int64_t x = x_major ? c : from.x + sx * k;
    const int64_t y = x_major ? from.y + sy * k : c;
    // Centres this far out cannot touch the image; skipping them saves the search of their
    // squares.
    if (x < -kMaxPenWidth || y < -kMaxPenWidth || x >= image.width() + kMaxPenWidth ||
        y >= image.height() + kMaxPenWidth) {
      continue;
    }
    stamp(x, y);
  }
}

void ExpectStyledLikeReference(QImage& expected, QImage& actual, StrokePoint from, StrokePoint to, PenStyle pen) {
  expected.fill(kWhite);
  actual.fill(kWhite);
  ReferenceStyledLine(expected, from, to, pen);
  DrawStyledLine(actual, from, to, pen);
  ASSERT_TRUE(expected == actual) << Describe(from, to) << " width " << pen.width
                                  << ": first difference at " << FirstDifference(expected, actual);
}

TEST(StyledLine, SetsBothEndsAndStampsTheDiscAtEach) {
  QImage image = WhiteImage();
  DrawStyledLine(image, {0, 0}, {4, 2}, {0x000000, 1});
  // Step 4 is the end and is drawn: (2 * 4 * 2 + 4) / 8 = 2, which gives (4, 2).
  EXPECT_EQ(BlackPixels(image), (std::vector<Pixel>{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}));

  image.fill(kWhite);
  DrawStyledLine(image, {20, 10}, {10, 10}, {0x000000, 3});
  const std::vector<Pixel> pixels = BlackPixels(image);
  ASSERT_EQ(pixels.size(), 39u);  // columns 9 to 21, rows 9 to 11
  EXPECT_EQ(pixels.front(), (Pixel{9, 9}));
  EXPECT_EQ(pixels.back(), (Pixel{21, 11}));
}

TEST(StyledLine, PaintsThePenColourOverWhateverWasThere) {
  QImage image = WhiteImage();
  image.fill(qRgb(10, 200, 30));
  DrawStyledLine(image, {5, 5}, {5, 5}, {0xFF8000, 2});
  // Width 2 at (5, 5) covers 4 and 5 in both directions, so (6, 6) keeps the old colour.
  EXPECT_EQ(image.pixel(4, 4), qRgb(0xFF, 0x80, 0x00));
  EXPECT_EQ(image.pixel(5, 5), qRgb(0xFF, 0x80, 0x00));
  EXPECT_EQ(image.pixel(6, 6), qRgb(10, 200, 30));
}

// Every width and every octant, on a small image so that most discs are
// clipped by its edges, from lines that start, end or pass outside it.
TEST(StyledLine, RandomLinesAroundASmallImageMatchTheDefinition) {
  QImage expected = WhiteImage(9, 7);
  QImage actual = WhiteImage(9, 7);
  std::mt19937 random(36);
  std::uniform_int_distribution<int32_t> coordinate(-40, 48);
  for (int32_t width = kMinPenWidth; width <= kMaxPenWidth; ++width) {
    for (int n = 0; n < 60; ++n) {
      const StrokePoint from{coordinate(random), coordinate(random)};
      // One line in ten is a dot, a case that random points would hardly ever give.
      const StrokePoint to = n % 10 == 0 ? from : StrokePoint{coordinate(random), coordinate(random)};
      ExpectStyledLikeReference(expected, actual, from, to, {0x123456, width});
      if (HasFatalFailure()) return;
    }
  }
}

TEST(StyledLine, LinesFarOutsideMatchTheDefinition) {
  QImage expected = WhiteImage();
  QImage actual = WhiteImage();
  // The shorter lines sit at the reach of the widest pen. Width 32 covers -16 to 15, so a centre
  // at x = -15 just touches column 0 and one at -16 does not; at the bottom, 495 - 16 = 479
  // touches the last row and 496 - 16 = 480 does not.
  const std::vector<std::pair<StrokePoint, StrokePoint>> lines = {
      {{kMin, 240}, {kMax, 240}}, {{320, kMax}, {320, kMin}}, {{kMin, kMin}, {kMax, kMax}},
      {{kMin, kMax}, {kMax, kMin}}, {{-15, -100}, {-15, 600}}, {{-16, -100}, {-16, 600}},
      {{-100, 495}, {800, 495}},  {{-100, 496}, {800, 496}},  {{kMax, kMax}, {kMax, kMax}},
  };
  for (const auto& [from, to] : lines) {
    // Two odd and two even widths, as the two kinds are centred differently.
    for (const int32_t width : {1, 2, 31, 32}) {
      ExpectStyledLikeReference(expected, actual, from, to, {0xFF0000, width});
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace yoriba
