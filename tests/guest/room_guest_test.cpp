/*
 * Drives a RoomGuest against a fake host over a real loopback connection, all on one thread. The
 * host's bytes wait in the sockets until the test calls Poll, which stands for one tick of the
 * guest's timer, and the RecordingView keeps the resulting calls in order. Tests that count lines
 * per tick give the guest a stepping clock, so that the tick's budget does not depend on the speed
 * of the machine. The others poll until a condition holds or a deadline passes.
 */
#include "guest/room_guest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>

#include "codec/base64.h"
#include "guest/message_limit.h"
#include "guest/tick_changes.h"
#include "protocol/fixed_texts.h"
#include "support/chat_lines.h"
#include "support/fake_host.h"
#include "support/recording_view.h"
#include "support/stepping_clock.h"

namespace yoriba {
namespace {

using test::FakeHost;
using test::RecordingView;
using test::SteppingClock;
using test::StepFor;
using Clock = std::chrono::steady_clock;

class RoomGuestTest : public testing::Test {
 protected:
  // Connects to the fake host and takes the nickname line.
  void Join(const std::string& nickname = "Taro") {
    // Connect can return before Accept runs because the system completes the connection on the
    // listening socket; that is what lets one thread play both sides. Reading the nickname here
    // leaves the host's next read to what the test itself sends.
    guest.Nickname = nickname;
    guest.Connect("127.0.0.1", host.Port());
    ASSERT_TRUE(host.Accept());
    ASSERT_EQ(host.ReadLine(), nickname);
  }

  // Polls until the view has recorded count calls; false at the deadline.
  bool PollUntilCalls(size_t count, int timeoutMs = 3000) {
    // At least count, not exactly: one poll may add several calls, so tests compare the whole list
    // afterwards.
    return PollUntil([&] { return view.calls.size() >= count; }, timeoutMs);
  }

  // Polls until done() holds; false at the deadline. ticks counts the polls.
  bool PollUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
      // The deadline is looked at only after done() has failed, so a result of the last poll still
      // counts.
      if (Clock::now() > deadline) return false;
      guest.Poll();
      ++ticks;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Chat lines as the host sends them, in one piece.
  static std::string Lines(int count, const std::string& prefix = "line ") {
    std::string lines;
    for (int i = 0; i < count; ++i) lines += EncodeString(prefix + std::to_string(i)) + "\r\n";
    return lines;
  }

  // Gives sent bytes time to cross the loopback before polling.
  static void LetArrive() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

  // The guest is built from the view and calls it, so view must be declared before it; members are
  // destroyed in reverse order, which takes the guest away first.
  FakeHost host;
  RecordingView view;
  RoomGuest guest{view};
  int ticks = 0;
};

TEST_F(RoomGuestTest, FirstLineIsTheNickname) {
  Join("Taro");
  EXPECT_TRUE(guest.Connected());
  EXPECT_TRUE(view.calls.empty());
}

TEST_F(RoomGuestTest, EmptyNicknameBecomesTheDefaultAndStays) {
  guest.Connect("127.0.0.1", host.Port());
  ASSERT_TRUE(host.Accept());
  // The second check below matters as well: Connect writes the default back into the guest's own
  // Nickname, not just onto the wire.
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
    // This host lives only long enough to be given a port. Once it is destroyed nobody listens
    // there, and the connect is refused at once instead of running into a timeout.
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
  // This has to come before the next SendLine, whose bytes would break the silence.
  EXPECT_TRUE(host.Silent());
  // The full-width blank (0x81 0x40) is not trimmed.
  guest.SendLine("\x81\x40" "a");
  EXPECT_EQ(host.ReadLine(), "\x81\x40" "a");
}

TEST_F(RoomGuestTest, SeveralLinesTravelAsOneChatLine) {
  Join();
  // Only the ends are trimmed. The inner CR LF stays in the text and is hidden by the Base64, so
  // the eight bytes travel as twelve characters on a single line.
  guest.SendLine("one\r\ntwo\r\n");
  EXPECT_EQ(host.ReadRawLine(), "b25lDQp0d28=");  // Base64 of "one" CR LF "two"
}

TEST_F(RoomGuestTest, SendLineWithoutConnectionDoesNothing) {
  EXPECT_NO_THROW(guest.SendLine("hello"));
  EXPECT_FALSE(guest.Connected());
  EXPECT_FALSE(host.Accept(std::chrono::milliseconds(100)));
}

TEST_F(RoomGuestTest, PollWithoutConnectionDoesNothing) {
  guest.Poll();
  EXPECT_TRUE(view.calls.empty());
}

TEST_F(RoomGuestTest, ReceivedTextsGoToTheView) {
  // With this clock the four lines fit into one tick, which the single Poll below relies on.
  guest.UseTickClock(SteppingClock({}));
  Join();
  host.SendLine("\x81\x46" "Jiro\x81\x46" "date\r\nhi\r\n");
  host.SendLine("@CLIENTS:Taro\nJiro");
  host.SendLine("@DRAW:1:2:3:4:");
  host.SendLine("@CLR:");
  LetArrive();
  guest.Poll();
  // Drawing reaches the surface as it comes; the panes change at the end.
  EXPECT_EQ(view.calls, (std::vector<std::string>{"draw:1:2:3:4:", "clear",
                                                  "append:\x81\x46" "Jiro\x81\x46" "date\r\nhi\r\n",
                                                  "names:[Taro][Jiro]", "repaint"}));
}

TEST_F(RoomGuestTest, ATickStopsAtItsBudgetAndTheRestWaitsInOrder) {
  guest.UseTickClock(SteppingClock(StepFor(5)));
  Join();
  host.SendRaw(Lines(30));
  LetArrive();
  for (int tick = 1; tick <= 6; ++tick) {
    guest.Poll();
    ASSERT_EQ(view.calls.size(), static_cast<size_t>(5 * tick));
    EXPECT_EQ(view.calls.back(), "append:line " + std::to_string(5 * tick - 1));
    EXPECT_EQ(view.appendSizes.size(), static_cast<size_t>(tick));
  }
  guest.Poll();
  EXPECT_EQ(view.calls.size(), 30u);
  EXPECT_EQ(view.calls, view.Only("append:line "));
  for (size_t i = 0; i < view.calls.size(); ++i) EXPECT_EQ(view.calls[i], "append:line " + std::to_string(i));
}

TEST_F(RoomGuestTest, AnEmptyLineDoesNotEndTheTick) {
  guest.UseTickClock(SteppingClock({}));
  Join();
  // Two empty lines come first. If an empty text were taken to mean that nothing is waiting, the
  // single poll would stop before "after".
  host.SendRaw("\r\n\r\n" + EncodeString("after") + "\r\n");
  LetArrive();
  guest.Poll();
  EXPECT_EQ(view.calls, std::vector<std::string>{"append:after"});
}

TEST_F(RoomGuestTest, AThousandEntriesWithRostersAndPiecesShowInAFewTicks) {
  // 400 lines a tick: the 1,000 entries and 25 other lines take three.
  guest.UseTickClock(SteppingClock(StepFor(400)));
  Join();
  std::string burst;
  std::vector<std::string> entries;
  std::vector<std::string> pieces;
  // Pieces go in at 0, 50 and so on up to 950, twenty in all, and rosters at 7, 407 and 807. With
  // the final @CLR: that makes 1,024 lines, more than two ticks of 400 can take.
  for (int i = 0; i < 1000; ++i) {
    entries.push_back(test::Entry("Jiro", "line " + std::to_string(i)));
    burst += EncodeString(entries.back()) + "\r\n";
    if (i % 50 == 0) {
      pieces.push_back("@DRAW:" + std::to_string(i) + ":0:" + std::to_string(i) + ":9:");
      burst += EncodeString(pieces.back()) + "\r\n";
    }
    if (i % 400 == 7) burst += EncodeString("@CLIENTS:Taro\nJiro" + std::to_string(i)) + "\r\n";
  }
  burst += EncodeString("@CLR:") + "\r\n";
  host.SendRaw(burst);
  LetArrive();
  // The @CLR: is the last line of the burst, so once it shows, everything before it has been
  // handled.
  ASSERT_TRUE(PollUntil([&] { return view.Only("clear").size() == 1; }));

  std::vector<std::string> shown;
  for (const std::string& entry : entries) shown.push_back("append:" + entry);
  EXPECT_EQ(view.Only("append:"), shown);
  std::vector<std::string> drawn;
  // Six characters are cut off, the length of "@DRAW:", which leaves the payload the view is
  // given. Entries and pieces are compared apart because drawing runs ahead of the log within a
  // tick.
  for (const std::string& piece : pieces) drawn.push_back("draw:" + piece.substr(6));
  EXPECT_EQ(view.Only("draw:"), drawn);
  // Three rosters came; the list changed once per tick, to the last one.
  EXPECT_EQ(view.Only("names:").back(), "names:[Taro][Jiro807]");
  EXPECT_LE(view.Only("names:").size(), static_cast<size_t>(ticks));
  EXPECT_GE(ticks, 3);
  EXPECT_LE(ticks, 4);
  // The whiteboard was repainted once per tick, not per piece; the log took
  // its lines in a few large edits.
  EXPECT_LE(view.Only("repaint").size(), static_cast<size_t>(ticks));
  EXPECT_LE(view.appendSizes.size(), ticks + 1000 / TickChanges::kMessagesPerEdit);
}

TEST_F(RoomGuestTest, AMalformedPieceReportsOnceAndTheLinesAfterItFollow) {
  guest.UseTickClock(SteppingClock({}));
  Join();
  view.drawError = "bad piece";
  std::vector<std::string> callsWhileReporting;
  view.whileReporting = [&] {
    // The calls are copied before the nested polls, so the first comparison shows what stood under
    // the box when it opened, and the second that nothing was added by those polls or by the rest
    // of the tick.
    callsWhileReporting = view.calls;
    // The timer goes on firing under the error box.
    for (int i = 0; i < 3; ++i) guest.Poll();
  };
  host.SendRaw(Lines(5, "before ") + EncodeString("@DRAW:x") + "\r\n" + Lines(5, "after "));
  LetArrive();
  guest.Poll();
  // What came before the piece shows under the box; nested ticks did nothing.
  std::vector<std::string> first = {"draw:x"};
  for (int i = 0; i < 5; ++i) first.push_back("append:before " + std::to_string(i));
  // The drawing comes first although five lines were sent before it, since those are held until
  // the end of the tick. The error makes the tick show them early, then repaint, and only then
  // report.
  first.insert(first.end(), {"repaint", "error:bad piece"});
  EXPECT_EQ(callsWhileReporting, first);
  EXPECT_EQ(view.calls, first);

  // The tick ended with the box; the next one goes on after the piece.
  view.whileReporting = nullptr;
  guest.Poll();
  std::vector<std::string> after;
  for (int i = 0; i < 5; ++i) after.push_back("append:after " + std::to_string(i));
  // Skips the eight calls already checked: one draw, five appends, the repaint and the error.
  EXPECT_EQ(std::vector<std::string>(view.calls.begin() + static_cast<std::ptrdiff_t>(first.size()), view.calls.end()),
            after);
  EXPECT_EQ(view.Only("error:").size(), 1u);
}

TEST_F(RoomGuestTest, HostClosingAfter500LinesShowsThemAllBeforeTheDisconnectHandling) {
  // The roster and the 500 lines need three ticks at 200 each, so the host's close is already
  // waiting while lines are still unshown. The disconnect handling must not overtake them.
  guest.UseTickClock(SteppingClock(StepFor(200)));
  Join();
  host.SendRaw(EncodeString("@CLIENTS:Taro\nJiro") + "\r\n" + Lines(500));
  host.Close();
  ASSERT_TRUE(PollUntil([&] { return !guest.Connected(); }));
  std::vector<std::string> lines;
  for (int i = 0; i < 500; ++i) lines.push_back("append:line " + std::to_string(i));
  EXPECT_EQ(view.Only("append:"), lines);
  // The second, empty list is the disconnect handling clearing the roster.
  EXPECT_EQ(view.Only("names:"), (std::vector<std::string>{"names:[Taro][Jiro]", "names:"}));
  ASSERT_GE(view.calls.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(view.calls.end() - 3, view.calls.end()),
            (std::vector<std::string>{"mark:off", "names:", "lost"}));
}

TEST_F(RoomGuestTest, LineThatIsNotBase64IsDroppedAndTheNextShown) {
  Join();
  // The star is outside the Base64 alphabet, so decoding fails; the guest must neither show the
  // line nor leave the room over it.
  host.SendRaw("not*base64\r\n");
  host.SendLine("next");
  ASSERT_TRUE(PollUntilCalls(1));
  EXPECT_EQ(view.calls, std::vector<std::string>{"append:next"});
  EXPECT_TRUE(guest.Connected());
}

TEST_F(RoomGuestTest, OverLimitLineIsDroppedAndTheNextShown) {
  Join();
  // 20,000 is a multiple of four and A belongs to the alphabet, so this would decode. Its length
  // alone is the reason to drop it.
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
  // Five calls are the two lines and the three steps of the disconnect handling.
  ASSERT_TRUE(PollUntilCalls(5));
  EXPECT_EQ(view.calls, (std::vector<std::string>{"append:first", "append:second", "mark:off",
                                                  "names:", "lost"}));
  EXPECT_FALSE(guest.Connected());
  EXPECT_EQ(view.calls.size(), 5u);  // the disconnect handling ran once
}

TEST_F(RoomGuestTest, ResetEndsTheConnectionLikeAnOrderlyClose) {
  Join();
  // A reset makes the guest's read fail where an orderly close gives an end of stream; both must
  // lead to the same three calls.
  host.Reset();
  ASSERT_TRUE(PollUntilCalls(3));
  EXPECT_EQ(view.calls, (std::vector<std::string>{"mark:off", "names:", "lost"}));
  EXPECT_FALSE(guest.Connected());
}

TEST_F(RoomGuestTest, TypedTextIsRefusedRatherThanLost) {
  EXPECT_THROW(guest.SendTyped("hello"), NotJoined);
  EXPECT_NO_THROW(guest.SendTyped(" \r\n "));  // nothing to send, nothing to keep

  Join();
  const std::string longest(LongestMessageLength(), 'a');
  // One byte over the limit is refused, while the same text without it passes below although CR LF
  // stands on both sides, because the limit counts the trimmed text.
  EXPECT_THROW(guest.SendTyped(longest + "a"), MessageTooLong);
  guest.SendTyped("\r\n" + longest + "\r\n");
  EXPECT_EQ(host.ReadLine(), longest);  // trimmed, whole, and nothing before it
  EXPECT_TRUE(guest.Connected());
}

TEST_F(RoomGuestTest, DisconnectRunsTheHandlingAndClosesTowardsTheHost) {
  Join();
  guest.Disconnect();
  // Leaving is the user's own doing: no lost connection to tell of.
  EXPECT_EQ(view.calls, (std::vector<std::string>{"mark:off", "names:"}));
  EXPECT_FALSE(guest.Connected());
  EXPECT_EQ(host.ReadRawLine(), std::nullopt);  // end of stream
  guest.Disconnect();  // not connected: no handling again
  EXPECT_EQ(view.calls.size(), 2u);
}

TEST_F(RoomGuestTest, ReconnectDropsLinesOfTheOldConnection) {
  Join();
  host.SendLine("old");
  // The old line must already be waiting at the guest when it disconnects; otherwise the test
  // would pass without anything to drop.
  LetArrive();
  guest.Disconnect();
  // Forgets the calls of the disconnect handling, which would satisfy PollUntilCalls(1) before the
  // new line has come.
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
    // Until here the variable held the count before the nested polls; now it holds how many calls
    // they added.
    callsDuringError = view.calls.size() - callsDuringError;
  };
  host.SendLine("@DRAW:x");
  host.SendLine("after");
  LetArrive();
  guest.Poll();
  EXPECT_EQ(nestedTicks, 3);
  EXPECT_EQ(callsDuringError, 0u);
  // The line "after" is missing although it has arrived, because the error ended the tick.
  EXPECT_EQ(view.calls, (std::vector<std::string>{"draw:x", "repaint", "error:bad piece"}));
  // The poll is free again once the error has been shown.
  view.whileReporting = nullptr;
  // Three calls are there already, so the fourth is the line that was left waiting. The drawError
  // is still set but touches only drawing.
  ASSERT_TRUE(PollUntilCalls(4));
  EXPECT_EQ(view.calls.back(), "append:after");
}

}  // namespace
}  // namespace yoriba
