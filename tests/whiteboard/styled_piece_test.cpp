// Styled stroke pieces as built by a sender and read by the host and the
// whiteboard: the bytes on the wire, and every way a payload can be wrong.

#include "whiteboard/styled_piece.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "protocol/fixed_texts.h"

namespace yoriba {
namespace {

// Checks styled pieces in both directions: pen and points to message text, and payload text back
// to a pen and points. The building test compares exact bytes, then strips the prefix and reads
// its own message again. The reading test asks StyledPieceError for a verdict first and calls
// ReadStyledPiece only on payloads expected to be good. Points are compared as text, so a mismatch
// prints readable coordinates.
std::string Points(const std::vector<StrokePoint>& points) {
  std::string text;
  for (const StrokePoint& p : points) text += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
  return text;
}

// "x:y:" for count points along a row.
std::string RowOfPoints(int count) {
  // Each x is the index and each y is 0, so a count of 3 gives "0:0:1:0:2:0:". Every field ends in
  // a colon, which leaves the number of points as the one thing that can make the payload wrong.
  std::string text;
  for (int i = 0; i < count; ++i) text += std::to_string(i) + ":0:";
  return text;
}

TEST(StyledPieceBuilding, WritesColourWidthAndPoints) {
  struct Case {
    const char* name;
    PenStyle pen;
    std::vector<StrokePoint> points;
    const char* message;
  };
  // The colour is six upper-case hexadecimal digits with leading zeros, so 0x00A0B0 is written
  // 00A0B0, while width and coordinates are plain decimal. Black at width 3 still needs the styled
  // form because its width differs from the plain pen.
  const Case cases[] = {
      {"red six", {0xFF0000, 6}, {{10, 20}, {-3, 7}}, "@STROKE:FF0000:6:10:20:-3:7:"},
      {"leading zeros kept", {0x00A0B0, 12}, {{1, 1}, {1, 1}}, "@STROKE:00A0B0:12:1:1:1:1:"},
      {"white eraser", {0xFFFFFF, 32}, {{0, 0}, {639, 479}}, "@STROKE:FFFFFF:32:0:0:639:479:"},
      {"black but wide", {0x000000, 3}, {{-2147483647 - 1, 2147483647}, {5, 5}},
       "@STROKE:000000:3:-2147483648:2147483647:5:5:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string message = BuildStyledPiece(c.pen, c.points);
    EXPECT_EQ(message, c.message);
    // What the sender builds, the receiver reads back.
    const StyledPiece read = ReadStyledPiece(std::string_view(message).substr(kStrokePrefix.size()));
    EXPECT_EQ(read.pen, c.pen);
    EXPECT_EQ(Points(read.points), Points(c.points));
  }
}

TEST(StyledPieceReading, ReadsWhatIsWellFormedAndNamesTheFirstFault) {
  struct Case {
    const char* name;
    std::string payload;
    const char* error;  // nullptr: reads
    PenStyle pen;
    const char* points;
  };
  // Fields are judged from left to right and count only once a colon ends them, so "FF0000" alone
  // reports an empty colour. Colours are stricter than numbers: lower case and signs are refused,
  // though blanks around the field are allowed. The limits are tried on both sides, with widths 0,
  // 1, 32 and 33 and with 64 and 65 points.
  const Case cases[] = {
      {"two points", "FF0000:6:1:2:3:4:", nullptr, {0xFF0000, 6}, "(1,2)(3,4)"},
      {"blanks around fields", " 0000FF : 1 :\t1:2: 3 :4:", nullptr, {0x0000FF, 1}, "(1,2)(3,4)"},
      {"hexadecimal width and points", "800080:$C:$A:0x0B:1:1:", nullptr, {0x800080, 12}, "(10,11)(1,1)"},
      {"width 32", "FFFF00:32:5:5:5:5:", nullptr, {0xFFFF00, 32}, "(5,5)(5,5)"},
      {"64 points", "008000:3:" + RowOfPoints(64), nullptr, {0x008000, 3}, nullptr},
      {"lower-case colour", "ff0000:6:1:2:3:4:", "'ff0000' is not a colour"},
      {"five digits", "FF000:6:1:2:3:4:", "'FF000' is not a colour"},
      {"seven digits", "FF00000:6:1:2:3:4:", "'FF00000' is not a colour"},
      {"not hexadecimal", "FG0000:6:1:2:3:4:", "'FG0000' is not a colour"},
      {"colour with a sign", "+F0000:6:1:2:3:4:", "'+F0000' is not a colour"},
      {"empty colour", ":6:1:2:3:4:", "'' is not a colour"},
      {"empty payload", "", "'' is not a colour"},
      {"colour alone", "FF0000", "'' is not a colour"},
      {"width 0", "FF0000:0:1:2:3:4:", "width 0 is not 1 to 32"},
      {"width 33", "FF0000:33:1:2:3:4:", "width 33 is not 1 to 32"},
      {"negative width", "FF0000:-6:1:2:3:4:", "width -6 is not 1 to 32"},
      {"width not a number", "FF0000:six:1:2:3:4:", "'six' is not a valid integer value"},
      {"width missing", "FF0000:", "'' is not a valid integer value"},
      {"single point", "FF0000:6:1:2:", "'' is not a valid integer value"},
      {"no points", "FF0000:6:", "'' is not a valid integer value"},
      {"odd count", "FF0000:6:1:2:3:4:5:", "'' is not a valid integer value"},
      {"junk after a number", "FF0000:6:1:2:3:4x:", "'4x' is not a valid integer value"},
      {"last colon missing", "FF0000:6:1:2:3:4", "'' is not a valid integer value"},
      {"65 points", "FF0000:6:" + RowOfPoints(65), "more than 64 points"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> error = StyledPieceError(c.payload);
    EXPECT_EQ(error, c.error ? std::optional<std::string>(c.error) : std::nullopt);
    // Rows with an error leave pen and points at their defaults, so there is nothing further to
    // compare.
    if (c.error) continue;
    const StyledPiece piece = ReadStyledPiece(c.payload);
    EXPECT_EQ(piece.pen, c.pen);
    // The row of 64 points has no expected text; for it, being accepted with the right pen is
    // enough.
    if (c.points) EXPECT_EQ(Points(piece.points), c.points);
  }
}

}  // namespace
}  // namespace yoriba
