// A guest that arrives after drawings were made gets the stroke pieces
// (plain and styled) relayed since the last clear, in order, right after its own arrival and
// roster; a clear empties that history and is announced with the name of
// whoever cleared. Real host, real sockets.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codec/base64.h"
#include "host/board_history.h"
#include "host/room_host.h"
#include "protocol/fixed_texts.h"
#include "support/chat_lines.h"
#include "support/test_client.h"
#include "token/token_key.h"

namespace yoriba {
namespace {

using test::Arrival;
using test::Entry;
using test::Greeting;
using test::kNow;
using test::Roster;
using test::TestClient;

constexpr std::chrono::milliseconds kQuiet{200};

// A 64-point piece that differs from every other by its number.
std::string Piece(int number) {
  std::string piece(kDrawPrefix);
  for (int point = 0; point < 64; ++point) piece += std::to_string(number) + ":" + std::to_string(point) + ":";
  return piece;
}

const std::string kStyledPiece = "@STROKE:FF0000:6:1:2:3:4:";

// The room's own limits, but its guests may send lines as fast as they come.
RoomLimits Unpaced() {
  RoomLimits limits;
  limits.inputRate = 0;
  return limits;
}

class BoardForNewcomerTest : public testing::Test {
 protected:
  BoardForNewcomerTest()
      : host(RoomHost::Callbacks{[](std::string_view) { return true; }, [](std::string) {}, [] { return kNow; }},
             Unpaced()) {
    host.Start(0, "127.0.0.1", kDefaultTokenKey);
  }

  // Connects and logs in as name; returns the guest after its greeting.
  TestClient& Connect(const std::string& name) {
    guests.push_back(std::make_unique<TestClient>(host.BoundPort()));
    guests.back()->SendLine(name);
    EXPECT_EQ(guests.back()->ReadLine(), Greeting());
    return *guests.back();
  }

  // Reads up to and including the line end.
  static std::vector<std::string> ReadThrough(TestClient& guest, const std::string& end) {
    std::vector<std::string> lines;
    while (std::optional<std::string> line = guest.ReadLine()) {
      lines.push_back(*line);
      if (*line == end) break;
    }
    return lines;
  }

  // Reads count lines, then expects nothing more.
  static std::vector<std::string> ReadExactly(TestClient& guest, size_t count) {
    std::vector<std::string> lines;
    while (lines.size() < count) {
      std::optional<std::string> line = guest.ReadLine();
      if (!line) break;
      lines.push_back(*line);
    }
    EXPECT_FALSE(guest.ReadLine(kQuiet)) << "a line more than expected";
    return lines;
  }

  std::vector<std::unique_ptr<TestClient>> guests;
  RoomHost host;
};

TEST_F(BoardForNewcomerTest, NewcomerGetsThePiecesSinceTheLastClearAfterItsRoster) {
  TestClient& taro = Connect("Taro");
  ASSERT_EQ(ReadThrough(taro, Roster({"Taro"})), (std::vector<std::string>{Arrival("Taro"), Roster({"Taro"})}));
  taro.SendLine(Piece(1));
  taro.SendLine(Piece(2));
  taro.SendLine("@CLR:");
  taro.SendLine(Piece(3));
  taro.SendLine(kStyledPiece);
  taro.SendLine("@HELLO:x");  // relayed, but no part of the board
  taro.SendLine(Piece(4));
  EXPECT_EQ(ReadThrough(taro, Piece(4)),
            (std::vector<std::string>{Piece(1), Piece(2), "@CLR:",
                                      Entry(kHostVoice, "Taro" + std::string(kClearedSuffix)), Piece(3),
                                      kStyledPiece, "@HELLO:x", Piece(4)}));

  TestClient& hanako = Connect("Hanako");
  EXPECT_EQ(ReadExactly(hanako, 5), (std::vector<std::string>{Arrival("Hanako"), Roster({"Taro", "Hanako"}),
                                                              Piece(3), kStyledPiece, Piece(4)}));
  // Those already in got only the arrival and the roster.
  EXPECT_EQ(ReadExactly(taro, 2), (std::vector<std::string>{Arrival("Hanako"), Roster({"Taro", "Hanako"})}));

  // A clear from the newcomer empties the history for the next one.
  hanako.SendLine("@CLR:");
  const std::string announcement = Entry(kHostVoice, "Hanako" + std::string(kClearedSuffix));
  EXPECT_EQ(ReadExactly(taro, 2), (std::vector<std::string>{"@CLR:", announcement}));
  EXPECT_EQ(ReadExactly(hanako, 2), (std::vector<std::string>{"@CLR:", announcement}));
  TestClient& jiro = Connect("Jiro");
  EXPECT_EQ(ReadExactly(jiro, 2), (std::vector<std::string>{Arrival("Jiro"), Roster({"Taro", "Hanako", "Jiro"})}));
}

TEST_F(BoardForNewcomerTest, ALongHistoryKeepsItsNewestQuarterMebibyte) {
  TestClient& taro = Connect("Taro");
  ReadThrough(taro, Roster({"Taro"}));
  const int sent = 600;
  for (int number = 1; number <= sent; ++number) taro.SendLine(Piece(number));
  ASSERT_EQ(ReadThrough(taro, Piece(sent)).size(), static_cast<size_t>(sent));

  // The newest pieces whose lines, CR LF included, fit in 256 KiB.
  std::vector<std::string> kept;
  size_t bytes = 0;
  for (int number = sent; number >= 1; --number) {
    bytes += EncodeString(Piece(number)).size() + 2;
    if (bytes > BoardHistory::kMaxBytes) break;
    kept.insert(kept.begin(), Piece(number));
  }
  ASSERT_LT(kept.size(), static_cast<size_t>(sent));

  TestClient& hanako = Connect("Hanako");
  std::vector<std::string> expected{Arrival("Hanako"), Roster({"Taro", "Hanako"})};
  expected.insert(expected.end(), kept.begin(), kept.end());
  EXPECT_EQ(ReadExactly(hanako, expected.size()), expected);
}

}  // namespace
}  // namespace yoriba
