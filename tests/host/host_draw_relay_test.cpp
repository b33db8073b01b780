// The host relays a guest's stroke piece, plain or styled, only when a
// whiteboard can read it: a malformed one goes to nobody, and a debug line
// names its command, its sender and its first bad field. Pieces of real
// strokes, clears and other control messages are relayed as they come, in
// order, over real sockets.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "codec/base64.h"
#include "host/room_host.h"
#include "protocol/fixed_texts.h"
#include "support/bounded_wait.h"
#include "support/chat_lines.h"
#include "support/test_client.h"
#include "token/token_key.h"
#include "whiteboard/whiteboard.h"

namespace yoriba {
namespace {

using test::kNow;
using test::TestClient;

const std::string kSender = "\x91\xbe\x98\x59";  // 太郎

// The pieces a whiteboard sends for a press at (x0, y0), moves along a
// zigzag that leaves the surface, and a release.
std::vector<std::string> StrokePieces(int x0, int y0, int moves) {
  Whiteboard board;
  std::vector<std::string> pieces;
  board.Press(x0, y0);
  for (int n = 1; n <= moves; ++n) {
    if (auto piece = board.Move(x0 - 400 + n * 11, y0 + (n % 2 == 0 ? 520 : -260))) pieces.push_back(*piece);
  }
  if (auto piece = board.Release(x0, y0)) pieces.push_back(*piece);
  return pieces;
}

std::string Repeated(const std::string& piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

struct Sent {
  std::string name;  // unique per row
  std::string text;
  std::string badField;  // the error the debug line names; empty: relayed
};

std::vector<Sent> Table() {
  std::vector<Sent> rows;
  const auto addStroke = [&rows](const std::string& name, int moves, size_t pieceCount) {
    const std::vector<std::string> pieces = StrokePieces(320, 240, moves);
    EXPECT_EQ(pieces.size(), pieceCount) << name;
    for (size_t i = 0; i < pieces.size(); ++i) rows.push_back({name + " piece " + std::to_string(i), pieces[i], ""});
  };
  addStroke("click", 0, 1);
  addStroke("62 moves", 62, 1);
  addStroke("63 moves", 63, 2);
  const std::vector<Sent> others = {
      {"blanks around the numbers", "@DRAW: 1 : 2 :5:2:", ""},
      {"hexadecimal numbers", "@DRAW:$A:0:0x14:-0:", ""},
      {"ends of the 32-bit range", "@DRAW:-2147483648:2147483647:$FFFFFFFF:0:", ""},
      {"blanks around the command", "@ DRAW :1:2:3:4:", ""},
      {"clear", "@CLR:", ""},
      {"clear with a payload", "@CLR:1:2:x", ""},
      {"lower-case name", "@draw:x", ""},
      {"no colon", "@DRAW", ""},
      {"other command", "@DRAWX:1", ""},
      {"empty payload", "@DRAW:", "'' is not a valid integer value"},
      {"blank payload", "@DRAW:   ", "'' is not a valid integer value"},
      {"single point", "@DRAW:1:2:", "'' is not a valid integer value"},
      {"odd count", "@DRAW:1:2:3:", "'' is not a valid integer value"},
      {"odd count after a line", "@DRAW:1:2:3:4:5:", "'' is not a valid integer value"},
      {"last colon missing", "@DRAW:1:2:3:4", "'' is not a valid integer value"},
      {"text after the last colon", "@DRAW:1:2:3:4:junk", "'' is not a valid integer value"},
      {"empty field", "@DRAW:1::3:4:", "'' is not a valid integer value"},
      {"letters", "@DRAW:1:2:x:4:", "'x' is not a valid integer value"},
      {"blank inside a number", "@DRAW:1 2:3:4:5:", "'1 2' is not a valid integer value"},
      {"above 32 bits", "@DRAW:0:0:2147483648:0:", "'2147483648' is not a valid integer value"},
      {"below 32 bits", "@DRAW:-2147483649:0:0:0:", "'-2147483649' is not a valid integer value"},
      {"nine hex digits", "@DRAW:0:0:$100000000:0:", "'$100000000' is not a valid integer value"},
      {"bad field behind blanks", "@ DRAW : 1 :2:3: y :", "'y' is not a valid integer value"},
      {"styled piece", "@STROKE:FF0000:6:1:2:3:4:", ""},
      {"styled dot of the widest pen", "@STROKE:FFFFFF:32:5:5:5:5:", ""},
      {"styled piece with blanks", "@ STROKE : 00FF00 : 1 :1:2:3:4:", ""},
      {"styled piece of 64 points", "@STROKE:800080:12:" + Repeated("1:2:", 64), ""},
      {"styled lower-case name", "@stroke:x", ""},
      {"styled lower-case colour", "@STROKE:ff0000:6:1:2:3:4:", "'ff0000' is not a colour"},
      {"styled colour of five digits", "@STROKE:FF000:6:1:2:3:4:", "'FF000' is not a colour"},
      {"styled colour not hexadecimal", "@STROKE:GG0000:6:1:2:3:4:", "'GG0000' is not a colour"},
      {"styled empty payload", "@STROKE:", "'' is not a colour"},
      {"styled width 0", "@STROKE:FF0000:0:1:2:3:4:", "width 0 is not 1 to 32"},
      {"styled width 33", "@STROKE:FF0000:33:1:2:3:4:", "width 33 is not 1 to 32"},
      {"styled width not a number", "@STROKE:FF0000:x:1:2:3:4:", "'x' is not a valid integer value"},
      {"styled single point", "@STROKE:FF0000:6:1:2:", "'' is not a valid integer value"},
      {"styled junk after a number", "@STROKE:FF0000:6:1:2:3:4x:", "'4x' is not a valid integer value"},
      {"styled text after the last colon", "@STROKE:FF0000:6:1:2:3:4:junk", "'' is not a valid integer value"},
      {"styled piece of 65 points", "@STROKE:FF0000:6:" + Repeated("1:2:", 65), "more than 64 points"},
      {"64 points", "@DRAW:" + Repeated("1:2:", 64), ""},
      {"65 points", "@DRAW:" + Repeated("1:2:", 65), "65 points, more than a piece holds"},
      {"960 points", "@DRAW:" + Repeated("1:2:", 960), "960 points, more than a piece holds"},
      // The field reaches the host's output escaped: one line, no terminal
      // sequence.
      {"escape and line feed in a field", "@DRAW:1:2:a\x1b[2J\nb:4:", "'a\\x1b[2J\\x0ab' is not a valid integer value"},
      {"delete in a field", "@DRAW:1:2:a\x7f:4:", "'a\\x7f' is not a valid integer value"},
  };
  rows.insert(rows.end(), others.begin(), others.end());
  return rows;
}

class DrawRelayTest : public testing::Test {
 protected:
  DrawRelayTest()
      : host(RoomHost::Callbacks{[](std::string_view) { return true; },
                                 [this](std::string line) {
                                   std::lock_guard lock(debugLock);
                                   debugLines.push_back(std::move(line));
                                 },
                                 [] { return kNow; }},
             RoomLimits().WithoutAddressLimits()) {
    host.Start(0, "127.0.0.1", kDefaultTokenKey);
  }

  // Connects, sends the nickname and reads until the roster that lists
  // everyone so far; those already in read the arrival and that roster too.
  TestClient& LogIn(const std::string& name) {
    guests.push_back(std::make_unique<TestClient>(host.BoundPort()));
    guests.back()->SendLine(name);
    roster += (roster.empty() ? "" : "\n") + name;
    for (const auto& guest : guests) {
      std::optional<std::string> line;
      do {
        line = guest->ReadLine();
      } while (line && *line != std::string(kRosterPrefix) + roster);
      EXPECT_TRUE(line) << name;
    }
    return *guests.back();
  }

  // The lines that reach guest up to and including the line end.
  static std::vector<std::string> ReadThrough(TestClient& guest, const std::string& end) {
    std::vector<std::string> lines;
    while (std::optional<std::string> line = guest.ReadLine()) {
      lines.push_back(*line);
      if (*line == end) break;
    }
    return lines;
  }

  // The debug lines written since the guests logged in.
  std::vector<std::string> RelayDebugLines() {
    std::lock_guard lock(debugLock);
    // Three lines when hosting starts, one for each login.
    const size_t before = std::min(3 + guests.size(), debugLines.size());
    return std::vector<std::string>(debugLines.begin() + static_cast<std::ptrdiff_t>(before), debugLines.end());
  }

  std::mutex debugLock;
  std::vector<std::string> debugLines;
  std::vector<std::unique_ptr<TestClient>> guests;
  std::string roster;
  RoomHost host;
};

TEST_F(DrawRelayTest, OnlyReadablePiecesAreRelayedAndEachOtherOneIsADebugLine) {
  TestClient& sender = LogIn(kSender);
  TestClient& bystander = LogIn("Hanako");

  // Each row is followed by a clear that marks its end: the bystander
  // reads the row's text (when relayed), the marker and the announcement
  // of who cleared, and by then the sender's thread has handed over the
  // row's debug line, if any.
  const std::string cleared = test::Entry(kHostVoice, kSender + std::string(kClearedSuffix));
  std::vector<std::string> everything;
  std::vector<std::string> expectedDebug;
  for (const Sent& row : Table()) {
    SCOPED_TRACE(row.name);
    const std::string marker = "@CLR:" + row.name;
    sender.SendLine(row.text);
    sender.SendLine(marker);
    std::vector<std::string> expected;
    if (row.badField.empty()) {
      expected.push_back(row.text);
      if (row.text.starts_with("@CLR:")) expected.push_back(cleared);
    } else {
      const std::string command = row.text.find("STROKE") != std::string::npos ? "STROKE" : "DRAW";
      expectedDebug.push_back(kNow + " " + command + " from " + kSender + " not relayed: " + row.badField);
    }
    expected.push_back(marker);
    EXPECT_EQ(ReadThrough(bystander, marker), expected);
    EXPECT_EQ(bystander.ReadLine(), cleared);
    EXPECT_EQ(RelayDebugLines(), expectedDebug);
    everything.insert(everything.end(), expected.begin(), expected.end());
    everything.push_back(cleared);
  }
  // The sender's own copy is the same stream.
  std::vector<std::string> own;
  while (own.size() < everything.size()) {
    const std::optional<std::string> line = sender.ReadLine();
    if (!line) break;
    own.push_back(*line);
  }
  EXPECT_EQ(own, everything);
  EXPECT_EQ(host.RosterNames(), (std::vector<std::string>{kSender, "Hanako"}));
}

}  // namespace
}  // namespace yoriba
