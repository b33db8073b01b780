// A host that relays malformed stroke pieces one after another: the guest
// reports the first in the error box and the rest in the debug log, draws
// what each piece held before its bad field, goes on with the lines after
// them, and opens the box again once the pieces have paused for the quiet
// time. The clock is the test's own and moves only when told.

#include "guest/room_guest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "codec/base64.h"
#include "fake_host.h"
#include "guest/error_box_pace.h"
#include "recording_view.h"

namespace yoriba {
namespace {

using testing::FakeHost;
using testing::RecordingView;

constexpr int kPieces = 50;
const std::string kBadPiece = "'x' is not a valid integer value";

std::string ChatLine(const std::string& text) { return EncodeString(text) + "\r\n"; }
std::string Piece(int i) { return "1:2:5:" + std::to_string(i) + ":x:"; }

class RoomGuestErrorBoxTest : public ::testing::Test {
 protected:
  RoomGuestErrorBoxTest() {
    view.drawError = kBadPiece;
    guest.UseTickClock([this] { return now; });
    guest.Nickname = "Taro";
    guest.Connect("127.0.0.1", host.Port());
  }

  void SetUp() override {
    ASSERT_TRUE(host.Accept());
    ASSERT_EQ(host.ReadLine(), "Taro");
  }

  // Polls until the view's last call is last; false after 3 s.
  bool PollUntilLastCall(const std::string& last) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (view.calls.empty() || view.calls.back() != last) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      guest.Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  std::chrono::steady_clock::time_point now{};  // the guest's clock
  FakeHost host;
  RecordingView view;
  RoomGuest guest{view};
};

TEST_F(RoomGuestErrorBoxTest, FiftyBadPiecesInARowOpenOneBoxAndTheRestGoToTheDebugLog) {
  std::string burst;
  std::vector<std::string> expected;
  for (int i = 0; i < kPieces; ++i) {
    burst += ChatLine("@DRAW:" + Piece(i));
    expected.insert(expected.end(), {"draw:" + Piece(i), "repaint"});
    expected.push_back(i == 0 ? "error:" + kBadPiece : "debug:" + kBadPiece + " @DRAW:" + Piece(i));
  }
  burst += ChatLine("after");
  expected.push_back("append:after");
  host.SendRaw(burst);
  ASSERT_TRUE(PollUntilLastCall("append:after"));
  EXPECT_EQ(view.calls, expected);

  // Pieces that keep coming keep the box away.
  view.calls.clear();
  now += ErrorBoxPace::kQuietTime - std::chrono::milliseconds(1);
  host.SendLine("@DRAW:" + Piece(kPieces));
  ASSERT_TRUE(PollUntilLastCall("debug:" + kBadPiece + " @DRAW:" + Piece(kPieces)));

  // After the quiet time, the next one opens the box again, and the one
  // right after it does not.
  view.calls.clear();
  now += ErrorBoxPace::kQuietTime;
  host.SendLine("@DRAW:" + Piece(kPieces + 1));
  ASSERT_TRUE(PollUntilLastCall("error:" + kBadPiece));
  host.SendLine("@DRAW:" + Piece(kPieces + 2));
  ASSERT_TRUE(PollUntilLastCall("debug:" + kBadPiece + " @DRAW:" + Piece(kPieces + 2)));
  EXPECT_EQ(view.Only("error:").size(), 1u);
}

TEST_F(RoomGuestErrorBoxTest, WhileTheBoxIsOpenTheQuietTimeHasNotBegun) {
  // The user leaves the box open for a minute; the next piece, right after
  // it was closed, still goes to the debug log.
  view.whileReporting = [this] { now += std::chrono::minutes(1); };
  host.SendLine("@DRAW:" + Piece(0));
  ASSERT_TRUE(PollUntilLastCall("error:" + kBadPiece));
  view.whileReporting = nullptr;
  host.SendLine("@DRAW:" + Piece(1));
  ASSERT_TRUE(PollUntilLastCall("debug:" + kBadPiece + " @DRAW:" + Piece(1)));
}

}  // namespace
}  // namespace yoriba
