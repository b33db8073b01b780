#include "guest/room_guest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "codec/base64.h"
#include "fake_host.h"
#include "protocol/fixed_texts.h"
#include "recording_view.h"

namespace yoriba {
namespace {

using testing::FakeHost;
using testing::RecordingView;
using Clock = std::chrono::steady_clock;

class RoomGuestTest : public ::testing::Test {
 protected:
  // Connects to the fake host and takes the nickname line.
  void Join(const std::string& nickname = "Taro") {
    guest.Nickname = nickname;
    guest.Connect("127.0.0.1", host.Port());
    ASSERT_TRUE(host.Accept());
    ASSERT_EQ(host.ReadLine(), nickname);
  }

  // Polls until the view has recorded count calls; false at the deadline.
  bool PollUntilCalls(size_t count, int timeoutMs = 3000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (view.calls.size() < count) {
      if (Clock::now() > deadline) return false;
      guest.Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Gives sent bytes time to cross the loopback before polling.
  static void LetArrive() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

  FakeHost host;
  RecordingView view;
  RoomGuest guest{view};
};

TEST_F(RoomGuestTest, FirstLineIsTheNickname) {
  Join("Taro");
  EXPECT_TRUE(guest.Connected());
  EXPECT_TRUE(view.calls.empty());
}

TEST_F(RoomGuestTest, EmptyNicknameBecomesTheDefaultAndStays) {
  guest.Connect("127.0.0.1", host.Port());
  ASSERT_TRUE(host.Accept());
  EXPECT_EQ(host.ReadLine(), std::string(kDefaultNickname));
  EXPECT_EQ(guest.Nickname, std::string(kDefaultNickname));
}

TEST_F(RoomGuestTest, LocalhostInAnyCaseIsTheLoopback) {
  guest.Nickname = "Taro";
  guest.Connect("LOCALHOST", host.Port());
  ASSERT_TRUE(host.Accept());
  EXPECT_EQ(host.ReadLine(), "Taro");
}

TEST_F(RoomGuestTest, RefusedConnectThrowsWithoutDisconnectHandling) {
  uint16_t closedPort;
  {
    FakeHost gone;
    closedPort = gone.Port();
  }
  EXPECT_ANY_THROW(guest.Connect("127.0.0.1", closedPort));
  EXPECT_FALSE(guest.Connected());
  EXPECT_TRUE(view.calls.empty());
}

TEST_F(RoomGuestTest, SendLineTrimsAndSkipsEmptyText) {
  Join();
  guest.SendLine("  hello \r\n");
  EXPECT_EQ(host.ReadLine(), "hello");
  guest.SendLine("");
  guest.SendLine(" \r\n\t ");
  EXPECT_TRUE(host.Silent());
  // The full-width blank (0x81 0x40) is not trimmed.
  guest.SendLine("\x81\x40" "a");
  EXPECT_EQ(host.ReadLine(), "\x81\x40" "a");
}

TEST_F(RoomGuestTest, SeveralLinesTravelAsOneChatLine) {
  Join();
  guest.SendLine("one\r\ntwo\r\n");
  EXPECT_EQ(host.ReadRawLine(), "b25lDQp0d28=");  // Base64 of "one" CR LF "two"
}

TEST_F(RoomGuestTest, SendLineWithoutConnectionDoesNothing) {
  EXPECT_NO_THROW(guest.SendLine("hello"));
  EXPECT_FALSE(guest.Connected());
  EXPECT_FALSE(host.Accept(100));
}

TEST_F(RoomGuestTest, PollWithoutConnectionDoesNothing) {
  guest.Poll();
  EXPECT_TRUE(view.calls.empty());
}

TEST_F(RoomGuestTest, ReceivedTextsGoToTheView) {
  Join();
  host.SendLine("\x81\x46" "Jiro\x81\x46" "date\r\nhi\r\n");
  host.SendLine("@CLIENTS:Taro\nJiro");
  host.SendLine("@DRAW:1:2:3:4:");
  host.SendLine("@CLR:");
  ASSERT_TRUE(PollUntilCalls(4));
  EXPECT_EQ(view.calls, (std::vector<std::string>{"append:\x81\x46" "Jiro\x81\x46" "date\r\nhi\r\n",
                                                  "names:[Taro][Jiro]", "draw:1:2:3:4:", "clear"}));
}

TEST_F(RoomGuestTest, OneLinePerTick) {
  Join();
  std::string burst;
  for (int i = 0; i < 30; ++i) burst += EncodeString("line " + std::to_string(i)) + "\r\n";
  host.SendRaw(burst);
  LetArrive();
  for (int tick = 1; tick <= 30; ++tick) {
    guest.Poll();
    ASSERT_EQ(view.calls.size(), static_cast<size_t>(tick));
    EXPECT_EQ(view.calls.back(), "append:line " + std::to_string(tick - 1));
  }
  guest.Poll();
  EXPECT_EQ(view.calls.size(), 30u);
}

TEST_F(RoomGuestTest, LineThatIsNotBase64IsDroppedAndTheNextShown) {
  Join();
  host.SendRaw("not*base64\r\n");
  host.SendLine("next");
  ASSERT_TRUE(PollUntilCalls(1));
  EXPECT_EQ(view.calls, std::vector<std::string>{"append:next"});
  EXPECT_TRUE(guest.Connected());
}

TEST_F(RoomGuestTest, OverLimitLineIsDroppedAndTheNextShown) {
  Join();
  host.SendRaw(std::string(20000, 'A') + "\r\n");
  host.SendLine("after");
  ASSERT_TRUE(PollUntilCalls(1));
  EXPECT_EQ(view.calls, std::vector<std::string>{"append:after"});
  EXPECT_TRUE(guest.Connected());
}

TEST_F(RoomGuestTest, OrderlyCloseShowsWhatCameFirstThenEndsTheConnection) {
  Join();
  host.SendLine("first");
  host.SendLine("second");
  host.Close();
  ASSERT_TRUE(PollUntilCalls(4));
  EXPECT_EQ(view.calls, (std::vector<std::string>{"append:first", "append:second", "mark:off",
                                                  "names:"}));
  EXPECT_FALSE(guest.Connected());
  EXPECT_EQ(view.calls.size(), 4u);  // the disconnect handling ran once
}

TEST_F(RoomGuestTest, ResetEndsTheConnectionLikeAnOrderlyClose) {
  Join();
  host.Reset();
  ASSERT_TRUE(PollUntilCalls(2));
  EXPECT_EQ(view.calls, (std::vector<std::string>{"mark:off", "names:"}));
  EXPECT_FALSE(guest.Connected());
}

TEST_F(RoomGuestTest, DisconnectRunsTheHandlingAndClosesTowardsTheHost) {
  Join();
  guest.Disconnect();
  EXPECT_EQ(view.calls, (std::vector<std::string>{"mark:off", "names:"}));
  EXPECT_FALSE(guest.Connected());
  EXPECT_EQ(host.ReadRawLine(), std::nullopt);  // end of stream
  guest.Disconnect();  // not connected: no handling again
  EXPECT_EQ(view.calls.size(), 2u);
}

TEST_F(RoomGuestTest, ReconnectDropsLinesOfTheOldConnection) {
  Join();
  host.SendLine("old");
  LetArrive();
  guest.Disconnect();
  view.calls.clear();
  Join("Jiro");
  host.SendLine("new");
  ASSERT_TRUE(PollUntilCalls(1));
  EXPECT_EQ(view.calls, std::vector<std::string>{"append:new"});
}

TEST_F(RoomGuestTest, TickWhileAnErrorIsShownReturnsAtOnce) {
  Join();
  view.drawError = "bad piece";
  int nestedTicks = 0;
  size_t callsDuringError = 0;
  view.whileReporting = [&] {
    // The timer goes on firing under the error box.
    callsDuringError = view.calls.size();
    for (int i = 0; i < 3; ++i) {
      guest.Poll();
      ++nestedTicks;
    }
    callsDuringError = view.calls.size() - callsDuringError;
  };
  host.SendLine("@DRAW:x");
  host.SendLine("after");
  LetArrive();
  guest.Poll();
  EXPECT_EQ(nestedTicks, 3);
  EXPECT_EQ(callsDuringError, 0u);
  EXPECT_EQ(view.calls, (std::vector<std::string>{"draw:x", "error:bad piece"}));
  // The poll is free again once the error has been shown.
  view.whileReporting = nullptr;
  ASSERT_TRUE(PollUntilCalls(3));
  EXPECT_EQ(view.calls.back(), "append:after");
}

}  // namespace
}  // namespace yoriba
