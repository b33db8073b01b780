// A host that misbehaves towards a guest: garbage lines, lines over the
// limit, empty and broken lines, unknown control messages and a flood of
// malformed stroke pieces, all mixed with good lines; a connection that
// ends in the middle of a line. The guest shows exactly the good lines in
// order, reports each malformed piece once without ever nesting reports
// (the first in the error box, the others, coming right after it, in the
// debug log), keeps every poll short, and runs its disconnect handling when
// the connection ends.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/base64.h"
#include "guest/drawing_error.h"
#include "guest/room_guest.h"
#include "protocol/line_reader.h"
#include "support/recording_view.h"
#include "support/streaming_host.h"
#include "whiteboard/whiteboard.h"

namespace yoriba {
namespace {

using namespace std::chrono_literals;
using namespace test;
using Clock = std::chrono::steady_clock;

// Draws on a real whiteboard and writes down every call. While an error is
// being reported it runs further polls, as the timer does while an error box
// is open.
class BoardView : public test::RecordingView {
 public:
  int reporting = 0;
  int deepestReport = 0;
  Whiteboard board;

  void DrawPiece(std::string_view payload) override {
    board.DrawPiece(payload);
    RecordingView::DrawPiece(payload);
  }
  void ClearWhiteboard() override {
    board.Clear();
    RecordingView::ClearWhiteboard();
  }
  void ReportError(const std::exception& error) override {
    ++reporting;
    deepestReport = std::max(deepestReport, reporting);
    RecordingView::ReportError(error);
    --reporting;
  }
};

std::string NotAnInteger(std::string_view field) { return "'" + std::string(field) + "' is not a valid integer value"; }

// The calls split by pane: the message log's lines, the whiteboard's
// pieces, clears and errors, and for each error how many log lines had been
// shown before it (what came before a bad piece shows with its error).
struct PaneCalls {
  std::vector<std::string> log;
  std::vector<std::string> board;
  std::vector<size_t> logLinesBeforeError;
};

PaneCalls ByPane(const std::vector<std::string>& calls) {
  PaneCalls panes;
  for (const std::string& call : calls) {
    if (call.starts_with("append:")) {
      panes.log.push_back(call);
    } else if (call != "repaint") {
      panes.board.push_back(call);
      if (call.starts_with("error:") || call.starts_with("debug:")) {
        panes.logLinesBeforeError.push_back(panes.log.size());
      }
    }
  }
  return panes;
}

struct Malformed {
  std::string payload;
  std::string error;  // the drawing's error message
};

const std::vector<Malformed> kMalformedPieces = {
    {"", NotAnInteger("")},
    {"1:2:", NotAnInteger("")},
    {"1:2:3:", NotAnInteger("")},
    {"1:2:3:4", NotAnInteger("")},
    {"x:1:2:3:", NotAnInteger("x")},
    {"1:2:3:4:junk", NotAnInteger("")},
    {"99999999999:1:2:3:", NotAnInteger("99999999999")},
    {"1 2:3:4:5:", NotAnInteger("1 2")},
};

class GuestFaultTest : public testing::Test {
 protected:
  void Join() {
    guest.Nickname = "Taro";
    guest.Connect("127.0.0.1", host.Port());
    ASSERT_TRUE(host.Accept());
    ASSERT_EQ(host.ReadLine(), "Taro");
  }

  // Polls, feeding the host's queue in between, until done() or the
  // deadline; notes the longest poll.
  bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds wait = 30s) {
    const auto deadline = Clock::now() + wait;
    while (!done()) {
      if (Clock::now() > deadline) return false;
      host.Offer();
      const auto started = Clock::now();
      guest.Poll();
      longestPoll = std::max(longestPoll, Clock::now() - started);
    }
    return true;
  }

  StreamingHost host;
  BoardView view;
  RoomGuest guest{view};
  Clock::duration longestPoll{};
};

TEST_F(GuestFaultTest, MixedFloodShowsTheGoodLinesInOrderAndReportsEachBadPieceOnce) {
  Join();
  std::mt19937 random(11);
  std::vector<std::string> expected;
  int good = 0;
  int bad = 0;
  for (int item = 0; item < 3000; ++item) {
    switch (random() % 10) {
      case 0: {  // bytes outside the Base64 alphabet
        std::string garbage = "!";
        for (size_t n = random() % 200; n > 0; --n) {
          const char c = static_cast<char>(random());
          if (c != '\n') garbage += c;
        }
        host.Queue(garbage + "\r\n");
        break;
      }
      case 1:  // over the limit, of alphabet characters
        host.Queue(std::string(kMaxLineLength + 1 + random() % 20000, 'A') + "\r\n");
        break;
      case 2:  // empty, and a good line with one CR too many
        host.Queue("\r\n" + EncodeString("two carriage returns") + "\r\r\n");
        break;
      case 3:  // control messages that nobody handles
        for (const char* text : {"@FOO:bar", "@clr:", "@", "@CLR", "@ CLIENTS"}) host.QueueLine(text);
        break;
      case 4:
      case 5: {
        const Malformed& piece = kMalformedPieces[random() % kMalformedPieces.size()];
        host.QueueLine("@DRAW:" + piece.payload);
        expected.push_back(bad == 0 ? "error:" + piece.error
                                    : "debug:" + DrawingError(piece.error, piece.payload).DebugLineMessage());
        ++bad;
        break;
      }
      case 6:
        host.QueueLine("@DRAW:10:10:600:400:-5:470:");
        expected.push_back("draw:10:10:600:400:-5:470:");
        break;
      default: {
        const std::string text = "line " + std::to_string(good++);
        host.QueueLine(text);
        expected.push_back("append:" + text);
      }
    }
  }
  host.QueueLine("@CLR:");
  expected.push_back("clear");

  // Ticks that come while an error is being shown must find the poll busy.
  size_t callsBeforeNested = 0;
  bool nestedPollActed = false;
  view.whileReporting = [&] {
    callsBeforeNested = view.calls.size();
    for (int tick = 0; tick < 3; ++tick) guest.Poll();
    nestedPollActed |= view.calls.size() != callsBeforeNested;
  };
  ASSERT_TRUE(PollUntil([&] { return !view.Only("clear").empty() && host.Unsent() == 0; }))
      << view.calls.size() << " calls for " << expected.size() << " items";
  for (int tick = 0; tick < 20; ++tick) guest.Poll();

  const PaneCalls seen = ByPane(view.calls);
  const PaneCalls wanted = ByPane(expected);
  EXPECT_EQ(seen.log, wanted.log);
  EXPECT_EQ(seen.board, wanted.board);
  EXPECT_EQ(seen.logLinesBeforeError, wanted.logLinesBeforeError);
  EXPECT_EQ(view.deepestReport, 1);
  EXPECT_FALSE(nestedPollActed);
  EXPECT_TRUE(guest.Connected());
  EXPECT_LT(longestPoll, 2s) << "a poll held the user-interface thread";
  std::printf("[ figures  ] %d good lines and %d malformed pieces among 3000 items; longest poll %lld us\n",
              good, bad,
              static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(longestPoll).count()));
}

struct Ending {
  const char* name;
  bool reset;            // else an orderly close
  std::string lastBytes;  // sent just before the end
};

class GuestEndingTest : public GuestFaultTest, public testing::WithParamInterface<Ending> {};

TEST_P(GuestEndingTest, DisconnectHandlingRunsOnceAndNoHalfLineShows) {
  Join();
  for (int i = 0; i < 5; ++i) host.QueueLine("line " + std::to_string(i));
  host.Queue(GetParam().lastBytes);
  ASSERT_TRUE(PollUntil([&] { return host.Unsent() == 0; }, 5s));
  // Let the bytes reach the guest's socket before the end follows them.
  std::this_thread::sleep_for(50ms);
  if (GetParam().reset) {
    host.Reset();
  } else {
    host.Close();
  }
  ASSERT_TRUE(PollUntil([&] { return !guest.Connected(); }, 5s));
  for (int tick = 0; tick < 10; ++tick) guest.Poll();

  // The good lines that came (all of them, unless a reset overtook them),
  // then the disconnect handling, once; nothing of the last bytes.
  std::vector<std::string> shown;
  for (const std::string& call : view.calls) {
    if (call.starts_with("append:")) shown.push_back(call);
  }
  ASSERT_LE(shown.size(), 5u);
  if (!GetParam().reset) {
    EXPECT_EQ(shown.size(), 5u);
  }
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], "append:line " + std::to_string(i));
  const std::vector<std::string> handling = {"mark:off", "names:", "lost"};
  ASSERT_GE(view.calls.size(), 3u);
  EXPECT_TRUE(std::equal(handling.begin(), handling.end(), view.calls.end() - 3)) << view.calls.back();
  EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "mark:off"), 1);
  EXPECT_EQ(view.calls.size(), shown.size() + 3);
}

std::string HalfOf(std::string_view text) {
  const std::string line = EncodeString(text) + "\r\n";
  return line.substr(0, line.size() / 2);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, GuestEndingTest,
    testing::Values(Ending{"ResetMidLine", true, HalfOf("never shown")},
                      Ending{"CloseMidLine", false, HalfOf("never shown")},
                      Ending{"ResetMidOverlongLine", true, std::string(20000, 'A')},
                      Ending{"CloseMidOverlongLine", false, std::string(20000, 'A')},
                      Ending{"ResetAfterOverlongLine", true, std::string(kMaxLineLength + 1, 'A') + "\n"},
                      Ending{"CloseWithoutLastBytes", false, ""}),
    [](const testing::TestParamInfo<Ending>& info) { return info.param.name; });

}  // namespace
}  // namespace yoriba
