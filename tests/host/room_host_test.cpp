#include "host/room_host.h"
#include "host/roster_pace.h"

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "codec/base64.h"
#include "host/stop_question.h"
#include "net/socket_error.h"
#include "net/socket_layer.h"
#include "protocol/fixed_texts.h"
#include "support/bounded_wait.h"
#include "support/chat_lines.h"
#include "support/test_client.h"
#include "token/token.h"
#include "token/token_key.h"

namespace yoriba {
namespace {

using namespace std::string_literals;
using namespace test;
using std::chrono::milliseconds;

const std::string kTaro = "\x91\xbe\x98\x59";  // 太郎

class RoomHostTest : public testing::Test {
 protected:
  // The stall limit is short enough that a stuck guest departs soon, long
  // enough that a guest read by a busy test never stalls that long. The
  // tests speak faster than anyone types, all from one address: the limits
  // per address have tests of their own.
  static RoomLimits Limits() {
    RoomLimits limits = RoomLimits().WithoutAddressLimits();
    limits.stallLimit = milliseconds(1000);
    return limits;
  }

  RoomHostTest() { host = MakeHost(); }

  std::unique_ptr<RoomHost> MakeHost() {
    auto made = std::make_unique<RoomHost>(RoomHost::Callbacks{
        [this](std::string_view question) {
          questions.emplace_back(question);
          return answer;
        },
        [this](std::string line) { HandOver(std::move(line)); },
        [this] {
          ++dateTimeCalls;
          return kNow;
        }},
        Limits());
    return made;
  }

  void SetUp() override {
    host->Start(0, "127.0.0.1", kDefaultTokenKey);
    port = host->BoundPort();
  }

  // Only queues the line (or waits while held, to keep a thread busy).
  void HandOver(std::string line) {
    std::unique_lock lock(debugLock);
    debugLines.push_back(std::move(line));
    debugChanged.notify_all();
    debugChanged.wait_for(lock, std::chrono::seconds(30), [this] { return !holdDebugLines; });
  }

  std::vector<std::string> DebugLines() {
    std::lock_guard lock(debugLock);
    return debugLines;
  }

  // A login's debug line follows its broadcasts, so it may come after the
  // guests have read them.
  bool WaitForDebugLines(size_t count) {
    std::unique_lock lock(debugLock);
    return debugChanged.wait_for(lock, test::kWait, [&] { return debugLines.size() >= count; });
  }

  void ReleaseDebugLines() {
    std::lock_guard lock(debugLock);
    holdDebugLines = false;
    debugChanged.notify_all();
  }

  // A new connection from address that has read its greeting and is listed.
  TestClient& Arrive(const char* address = "127.0.0.1") {
    const size_t listed = host->RosterNames().size();
    guests.push_back(std::make_unique<TestClient>(address, port));
    EXPECT_EQ(guests.back()->ReadLine(), Greeting());
    // The entry is added right after the greeting is written.
    EXPECT_TRUE(WaitUntil([&] { return host->RosterNames().size() == listed + 1; }));
    roster.push_back(std::string(kLoggingIn));
    return *guests.back();
  }

  // Arrives and sends the nickname; every connection gets the arrival and
  // the roster, under the name the host lists.
  TestClient& LogIn(const std::string& nickname, const std::string& listed, const char* from = "127.0.0.1") {
    TestClient& guest = Arrive(from);
    guest.SendLine(nickname);
    roster.back() = listed;
    ExpectEveryGuestReads({Arrival(listed), Roster(roster)});
    return guest;
  }
  TestClient& LogIn(const std::string& name) { return LogIn(name, name); }

  void ExpectEveryGuestReads(const std::vector<std::string>& lines) {
    for (size_t g = 0; g < guests.size(); ++g) {
      if (guests[g]->Closed()) continue;
      for (const std::string& line : lines) EXPECT_EQ(guests[g]->ReadLine(), line) << "guest " << g;
    }
  }

  // Closes guest g and checks that the others hear of its departure.
  void Leave(size_t g, const std::string& name) {
    guests[g]->Close();
    guests.erase(guests.begin() + static_cast<ptrdiff_t>(g));
    roster.erase(roster.begin() + static_cast<ptrdiff_t>(g));
    ExpectEveryGuestReads({Departure(name), Roster(roster)});
  }

  std::vector<std::string> questions;
  bool answer = false;
  std::atomic<int> dateTimeCalls{0};
  std::mutex debugLock;
  std::condition_variable debugChanged;
  std::vector<std::string> debugLines;
  bool holdDebugLines = false;

  std::vector<std::unique_ptr<TestClient>> guests;  // in the order of their arrival
  std::vector<std::string> roster;                  // what the host should list
  std::unique_ptr<RoomHost> host;
  uint16_t port = 0;
};

TEST_F(RoomHostTest, GreetsANewConnectionWithAChatEntryOfTheHostVoice) {
  TestClient guest(port);
  const std::optional<std::string> line = guest.ReadRawLine();
  ASSERT_TRUE(line);
  const std::string greeting = DecodeString(*line);
  EXPECT_EQ(greeting,
            "\x81\x46\x90\x5f\x82\xcc\x90\xba\x81\x46"s + kNow + "\r\n" +
                "\x82\xe2\x82\xa0\x81\x40\x81\x69\x81\x4c\x81\x45\x83\xd6\x81\x45\x81\x4d)\r\n" +
                "\x82\xe6\x82\xa4\x82\xb1\x82\xbb\x81\x41Yoriba\x82\xd6\x81\x42\r\n" +
                "\x82\xb1\x82\xcc\x83\x60\x83\x83\x83\x62\x83\x67\x82\xcd\x83\x54\x81\x5b\x83\x72\x83\x58\x82\xbe"
                "\x82\xa9\x82\xe7\x81\x41\x82\xdc\x82\xb8\x82\xa0\x82\xa2\x82\xb3\x82\xc2\x82\xb5\x82\xc4\x97\x8e"
                "\x82\xbf\x92\x85\x82\xa2\x82\xc4\x97\x7e\x82\xb5\x82\xa2\x81\x42\r\n");
  EXPECT_EQ(*line, EncodeString(greeting));
  EXPECT_TRUE(WaitUntil([&] { return host->RosterNames() == std::vector<std::string>{"Logging In"}; }));
}

TEST_F(RoomHostTest, ALoginIsAnnouncedWithTheRosterToEveryConnection) {
  LogIn(kTaro);
  LogIn("Hanako");
  EXPECT_EQ(host->RosterNames(), (std::vector<std::string>{kTaro, "Hanako"}));
}

TEST_F(RoomHostTest, GuestsOverIpv6AndIpv4ShareOneRoom) {
  TestClient& overIpv6 = LogIn("six", "six", "::1");
  TestClient& overIpv4 = LogIn("four", "four", "127.0.0.1");
  EXPECT_EQ(host->RosterNames(), (std::vector<std::string>{"six", "four"}));
  overIpv6.SendLine("from six");
  ExpectEveryGuestReads({Entry("six", "from six")});
  overIpv4.SendLine("from four");
  ExpectEveryGuestReads({Entry("four", "from four")});
  Leave(0, "six");
}

TEST_F(RoomHostTest, AConnectionWithoutNicknameIsListedAsLoggingIn) {
  LogIn("A");
  Arrive();
  LogIn("C");  // the roster reads A, Logging In, C, and the silent guest gets it too
  EXPECT_EQ(roster, (std::vector<std::string>{"A", "Logging In", "C"}));
}

TEST_F(RoomHostTest, ANicknameIsListedTrimmedEverywhere) {
  LogIn("A");
  TestClient& guest = LogIn(" B ", "B");
  EXPECT_EQ(host->RosterNames(), (std::vector<std::string>{"A", "B"}));
  guest.SendLine("hi");
  ExpectEveryGuestReads({Entry("B", "hi")});
  Leave(1, "B");
}

TEST_F(RoomHostTest, RelaysSpokenTextAsAChatEntryOfTheSpeaker) {
  TestClient& taro = LogIn(kTaro);
  LogIn("Hanako");
  taro.SendRaw(EncodeString("  hello  ") + "\r\n");
  ExpectEveryGuestReads({Entry(kTaro, "hello")});
  taro.SendLine("two\r\nlines");
  ExpectEveryGuestReads({Entry(kTaro, "two\r\nlines")});
}

TEST_F(RoomHostTest, RelaysControlMessagesUnwrappedAndTrimmed) {
  TestClient& speaker = LogIn("A");
  LogIn("B");
  struct Case {
    const char* name;
    std::string sent;
    std::vector<std::string> relayed;
  };
  // A clear is followed by the host voice saying who cleared.
  const std::string cleared = Entry(kHostVoice, "A" + std::string(kClearedSuffix));
  const Case cases[] = {
      {"clear", "@CLR:", {"@CLR:", cleared}},
      {"draw", "@DRAW:1:2:3:4:", {"@DRAW:1:2:3:4:"}},
      {"trailing blanks", "@CLR:  \t", {"@CLR:", cleared}},
      {"no colon", "@unknown", {"@unknown"}},
      {"clients in lower case", "@clients:x", {"@clients:x"}},
      {"at sign alone", "@", {"@"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    speaker.SendRaw(EncodeString(c.sent) + "\r\n");
    ExpectEveryGuestReads(c.relayed);
  }
}

TEST_F(RoomHostTest, AGuestsRosterMessageIsNotRelayed) {
  TestClient& forger = LogIn("A");
  LogIn("B");
  forger.SendLine("@CLIENTS:X\nY");
  forger.SendLine("@ CLIENTS :X");
  forger.SendLine("after");
  ExpectEveryGuestReads({Entry("A", "after")});
}

TEST_F(RoomHostTest, ANicknameBeginningWithAtStaysAChatEntry) {
  LogIn("A");
  const std::string forged = "@CLIENTS:evil";
  TestClient& guest = LogIn(forged);  // arrival as an entry, roster "A" LF "@CLIENTS:evil"
  guest.SendLine("hi");
  ExpectEveryGuestReads({Entry(forged, "hi")});
  guest.Close();
  guests.pop_back();
  ExpectEveryGuestReads({Departure(forged), Roster({"A"})});
}

TEST_F(RoomHostTest, TheHostVoiceAsANicknameSpeaksAsTheDefaultNickname) {
  LogIn("A");
  TestClient& impostor = LogIn(std::string(kHostVoice), std::string(kDefaultNickname));
  impostor.SendRaw(EncodeString(" @CLIENTS:forged") + "\r\n");
  ExpectEveryGuestReads({Entry(kDefaultNickname, "@CLIENTS:forged")});
  impostor.SendLine("plain");
  ExpectEveryGuestReads({Entry(kDefaultNickname, "plain")});
  impostor.SendLine("@CLR:");
  ExpectEveryGuestReads({"@CLR:", Entry(kHostVoice, std::string(kDefaultNickname) + std::string(kClearedSuffix))});
}

TEST_F(RoomHostTest, ADepartureIsAnnouncedWithTheRoster) {
  LogIn("A");
  LogIn("B");
  LogIn("C");
  Leave(1, "B");
  EXPECT_EQ(host->RosterNames(), (std::vector<std::string>{"A", "C"}));
}

// Leaving guests' threads send rosters, a few for many departures at once;
// the last one anybody receives must list the room as it ends up,
// whatever order the threads ran in.
TEST_F(RoomHostTest, GuestsLeavingAtOnceLeaveALastRosterOfThoseWhoStay) {
  constexpr size_t kLeaving = 60;
  TestClient& stayer = LogIn("W");
  for (size_t i = 0; i < kLeaving; ++i) LogIn("G" + std::to_string(i));
  for (size_t g = 1; g < guests.size(); ++g) guests[g]->Reset();

  size_t departures = 0;
  size_t rosters = 0;
  std::string lastRoster;
  while (departures < kLeaving || lastRoster != Roster({"W"})) {
    const std::optional<std::string> line = stayer.ReadLine();
    ASSERT_TRUE(line) << departures << " departures and " << rosters << " rosters read";
    if (line->starts_with("@CLIENTS:")) {
      ++rosters;
      lastRoster = *line;
    } else {
      ++departures;
    }
  }
  EXPECT_EQ(departures, kLeaving);
  EXPECT_EQ(host->RosterNames(), (std::vector<std::string>{"W"}));
  // Nothing after the roster of those who stay.
  EXPECT_FALSE(stayer.ReadLine(std::chrono::milliseconds(2 * RosterPace::kInterval)));
  std::printf("[ figures  ] %zu departures at once: %zu rosters\n", kLeaving, rosters);
}

// A connection that never sent its nickname was nobody to the room: it
// leaves without a departure line, and without a roster unless one named
// it. The next line the others read is what comes after.
TEST_F(RoomHostTest, AGuestLeavingBeforeItsNicknameLeavesUnseen) {
  TestClient& a = LogIn("A");
  Arrive();
  guests[1]->Close();
  guests.pop_back();
  roster.pop_back();
  ASSERT_TRUE(WaitUntil([&] { return host->RosterNames().size() == 1; }));
  a.SendLine("still here");
  ExpectEveryGuestReads({Entry("A", "still here")});
}

TEST_F(RoomHostTest, AGuestLeavingBeforeItsNicknameAfterARosterNamedItIsTakenOutOfTheRoster) {
  LogIn("A");
  Arrive();
  LogIn("B");  // its roster names the placeholder
  guests[1]->Close();
  guests.erase(guests.begin() + 1);
  roster.erase(roster.begin() + 1);
  ExpectEveryGuestReads({Roster({"A", "B"})});
}

TEST_F(RoomHostTest, NothingIsBroadcastWhenTheLastGuestLeaves) {
  LogIn("A");
  ASSERT_TRUE(WaitForDebugLines(4));
  const int calls = dateTimeCalls;  // greeting, arrival and debug lines
  guests.back()->Close();
  ASSERT_TRUE(WaitUntil([&] { return host->RosterNames().empty(); }));
  answer = false;
  EXPECT_TRUE(host->StopHosting());  // waits for the departing thread
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(dateTimeCalls, calls);  // no departure entry was built
}

TEST_F(RoomHostTest, ABadLineEndsOnlyThatConnection) {
  struct Case {
    const char* name;
    std::string sent;
  };
  const Case cases[] = {
      {"empty line", "\r\n"},
      {"not base64", "!!!!\r\n"},
      {"short group", "QUJ\r\n"},
      {"cr cr lf", EncodeString("hi") + "\r\r\n"},
      {"16385 bytes before lf", std::string(16384, 'Q') + "\r\n"},
      {"blanks only", EncodeString("") + " \r\n"},
  };
  TestClient& observer = LogIn("A");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestClient& bad = LogIn("X");
    bad.SendRaw(c.sent);
    EXPECT_TRUE(bad.WaitClosed());
    guests.pop_back();
    roster.pop_back();
    ExpectEveryGuestReads({Departure("X"), Roster({"A"})});
    observer.SendLine("still here");
    ExpectEveryGuestReads({Entry("A", "still here")});
  }
}

TEST_F(RoomHostTest, ABadNicknameLineEndsTheConnectionUnseen) {
  TestClient& a = LogIn("A");
  TestClient& bad = Arrive();
  bad.SendRaw("%%%%\r\n");
  EXPECT_TRUE(bad.WaitClosed());
  guests.pop_back();
  roster.pop_back();
  a.SendLine("still here");
  ExpectEveryGuestReads({Entry("A", "still here")});
}

TEST_F(RoomHostTest, AConnectionThatSpeaksNoTextFirstReadsTheGreetingBeforeTheClose) {
  // A TLS guest's hello in a plain room is such a line: the greeting is
  // how that guest learns what it reached.
  struct Case {
    const char* name;
    std::string sent;
  };
  const Case cases[] = {
      {"tls hello with a line break", "\x16\x03\x01\x00\xc4\x01\x00\x00\xc0\x03\x03\x0a"s},
      {"empty line", "\r\n"},
  };
  const std::string hostVoiceEntry = "\x81\x46\x90\x5f\x82\xcc\x90\xba\x81\x46";
  for (const Case& c : cases) {
    for (int attempt = 0; attempt < 20; ++attempt) {
      SCOPED_TRACE(c.name + " #"s + std::to_string(attempt));
      TestClient guest(port);
      guest.SendRaw(c.sent);
      const std::optional<std::string> line = guest.ReadRawLine();
      ASSERT_TRUE(line);
      EXPECT_EQ(DecodeString(*line).substr(0, hostVoiceEntry.size()), hostVoiceEntry);
      EXPECT_TRUE(guest.WaitClosed());
    }
  }
}

TEST_F(RoomHostTest, ReadsTheLongestLineAndBareLfEndings) {
  TestClient& speaker = LogIn("A");
  // Relayed as it is, so that what goes out is as long as what came in (a
  // chat entry that long could not be read by anyone, and is not relayed).
  const std::string longest = "@" + std::string(12284, 'y');
  const std::string line = EncodeString(longest) + "\r\n";
  ASSERT_EQ(line.size(), 16382u);  // 16381 bytes before the LF
  speaker.SendRaw(line);
  ExpectEveryGuestReads({longest});
  speaker.SendRaw(EncodeString("bare") + "\n");
  ExpectEveryGuestReads({Entry("A", "bare")});
}

TEST_F(RoomHostTest, AGuestNamedLoggingInLogsInOnceAsTheDefaultNickname) {
  LogIn("A");
  TestClient& guest = LogIn("Logging In", std::string(kDefaultNickname));
  guest.SendLine("spoken");
  ExpectEveryGuestReads({Entry(kDefaultNickname, "spoken")});
  const std::vector<std::string> lines = DebugLines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3], kNow + " Logging In A");
  EXPECT_EQ(lines[4], kNow + " Logging In " + std::string(kDefaultNickname));
}

TEST_F(RoomHostTest, WritesTheThreeStartLinesAndALineForEachLogin) {
  LogIn(kTaro);
  LogIn("Hanako");
  ASSERT_TRUE(WaitForDebugLines(5));
  EXPECT_EQ(DebugLines(), (std::vector<std::string>{
                              kNow + " Machine:" + LocalHostName(),
                              kNow + " SocketVer:1.0.0",
                              kNow + " Address:" + MakeToken("127.0.0.1", 0, kDefaultTokenKey),
                              kNow + " Logging In " + kTaro,
                              kNow + " Logging In Hanako",
                          }));
  EXPECT_EQ(host->ListenPort(), 0);
  EXPECT_TRUE(host->Active());
}

TEST_F(RoomHostTest, ConcurrentSpeakersAllReceiveTheSameSequence) {
  constexpr int kGuests = 8;
  constexpr int kLines = 200;
  for (int g = 0; g < kGuests; ++g) LogIn("G" + std::to_string(g));

  std::vector<std::vector<std::string>> received(kGuests);
  std::vector<std::thread> threads;
  for (int g = 0; g < kGuests; ++g) {
    threads.emplace_back([&, g] {
      for (int i = 0; i < kGuests * kLines; ++i) {
        std::optional<std::string> line = guests[g]->ReadLine(std::chrono::seconds(10));
        if (!line) return;
        received[g].push_back(std::move(*line));
      }
    });
    threads.emplace_back([&, g] {
      for (int i = 0; i < kLines; ++i) guests[g]->SendLine(std::to_string(i), std::chrono::seconds(10));
    });
  }
  for (std::thread& thread : threads) thread.join();

  ASSERT_EQ(received[0].size(), static_cast<size_t>(kGuests * kLines));
  for (int g = 1; g < kGuests; ++g) EXPECT_EQ(received[g], received[0]) << "guest " << g;
  // Each speaker's lines arrive in the order spoken.
  std::vector<int> next(kGuests, 0);
  for (const std::string& line : received[0]) {
    for (int g = 0; g < kGuests; ++g) {
      const std::string prefix = "\x81\x46G" + std::to_string(g) + "\x81\x46";
      if (line.rfind(prefix, 0) == 0) {
        EXPECT_EQ(line, Entry("G" + std::to_string(g), std::to_string(next[g])));
        ++next[g];
      }
    }
  }
  EXPECT_EQ(next, std::vector<int>(kGuests, kLines));
}

TEST_F(RoomHostTest, AGuestThatResetsMidBroadcastDoesNotStopTheOthers) {
  TestClient& speaker = LogIn("A");
  LogIn("B");
  LogIn("C");
  for (int i = 0; i < 100; ++i) {
    if (i == 50) guests[2]->Reset();
    speaker.SendLine(std::to_string(i));
  }
  // The departure and its roster are two broadcasts of C's thread, so A's
  // lines may come between them, but both guests get the same sequence.
  std::vector<std::string> received[2];
  for (size_t g = 0; g < 2; ++g) {
    int spoken = 0;
    bool departed = false;
    bool listed = false;
    while (spoken < 100 || !listed) {
      const std::optional<std::string> line = guests[g]->ReadLine();
      ASSERT_TRUE(line) << "guest " << g << " after " << spoken << " lines";
      received[g].push_back(*line);
      if (*line == Departure("C")) {
        EXPECT_FALSE(departed);
        departed = true;
      } else if (*line == Roster({"A", "B"})) {
        EXPECT_TRUE(departed) << "the roster came before the departure";
        listed = true;
      } else {
        EXPECT_EQ(*line, Entry("A", std::to_string(spoken)));
        ++spoken;
      }
    }
  }
  EXPECT_EQ(received[0], received[1]);
}

TEST_F(RoomHostTest, AGuestThatStopsReadingDeparts) {
  TestClient& speaker = LogIn("A");
  LogIn("B");
  guests.push_back(std::make_unique<TestClient>(port, 4096));
  TestClient& stuck = *guests.back();  // reads nothing from now on
  ASSERT_TRUE(WaitUntil([&] { return host->RosterNames().size() == 3; }));
  stuck.SendLine("S");
  // The login runs on the stuck guest's own thread: let it finish before A
  // speaks, so that the order of what the readers get is known.
  for (size_t g = 0; g < 2; ++g) {
    EXPECT_EQ(guests[g]->ReadLine(), Arrival("S"));
    EXPECT_EQ(guests[g]->ReadLine(), Roster({"A", "B", "S"}));
  }

  const std::string big(12000, 'z');
  // Both readers get every line in order; the departure shows up once the
  // stuck guest's buffers are full and it has taken nothing for the stall
  // limit, or its queue passed the limit, whichever comes first. The departure
  // and its roster are two broadcasts of the stuck guest's thread, so A's
  // lines may come between them.
  bool departed[2] = {false, false};
  bool listed[2] = {false, false};
  const auto readAround = [&](size_t g, const std::optional<std::string>& wanted) {
    for (;;) {
      const std::optional<std::string> got = guests[g]->ReadLine();
      ASSERT_TRUE(got) << "guest " << g;
      if (*got == Departure("S")) {
        EXPECT_FALSE(departed[g]);
        departed[g] = true;
      } else if (*got == Roster({"A", "B"})) {
        EXPECT_TRUE(departed[g]) << "the roster came before the departure";
        listed[g] = true;
        if (!wanted) return;
      } else {
        ASSERT_EQ(got, wanted);
        return;
      }
    }
  };
  for (int i = 0; i < 2000 && !(departed[0] && departed[1]); ++i) {
    speaker.SendLine(std::to_string(i) + big);
    for (size_t g = 0; g < 2; ++g) {
      ASSERT_NO_FATAL_FAILURE(readAround(g, Entry("A", std::to_string(i) + big)));
    }
  }
  for (size_t g = 0; g < 2; ++g) {
    if (!listed[g]) {
      ASSERT_NO_FATAL_FAILURE(readAround(g, std::nullopt));
    }
  }
  EXPECT_TRUE(departed[0] && departed[1] && listed[0] && listed[1]);
  EXPECT_EQ(host->RosterNames(), (std::vector<std::string>{"A", "B"}));
  speaker.SendLine("after");
  guests.pop_back();
  ExpectEveryGuestReads({Entry("A", "after")});
}

TEST_F(RoomHostTest, StoppingWithGuestsAsksAndADeclineChangesNothing) {
  TestClient& speaker = LogIn("A");
  answer = false;
  EXPECT_FALSE(host->StopHosting());
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], kStopHostingQuestion);
  EXPECT_EQ(questions[0].size(), 55u);
  EXPECT_TRUE(host->Active());
  speaker.SendLine("still");
  ExpectEveryGuestReads({Entry("A", "still")});
}

// Every connection, a guest still logging in included, reads that the
// room closes, and nothing after it: no departure, no roster.
TEST_F(RoomHostTest, ConfirmedStopTellsEveryConnectionTheRoomClosesThenClosesItBeforeAnyDeparture) {
  LogIn("A");
  LogIn("B");
  Arrive();
  answer = true;
  EXPECT_TRUE(host->StopHosting());
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_FALSE(host->Active());
  EXPECT_TRUE(host->RosterNames().empty());
  for (auto& guest : guests) {
    EXPECT_EQ(guest->ReadLine(), Entry(kHostVoice, kRoomClosed));
    int skipped = -1;
    EXPECT_TRUE(guest->WaitClosed(test::kWait, &skipped));
    EXPECT_EQ(skipped, 0);
  }
  EXPECT_TRUE(ConnectRefused(port));
}

TEST_F(RoomHostTest, StoppingWithoutGuestsAsksNothing) {
  EXPECT_TRUE(host->StopHosting());
  EXPECT_TRUE(questions.empty());
  EXPECT_FALSE(host->Active());
  EXPECT_TRUE(host->StopHosting());  // already off
  EXPECT_TRUE(questions.empty());
}

TEST_F(RoomHostTest, DestroyingTheHostStopsWithoutAQuestion) {
  LogIn("A");
  host.reset();
  EXPECT_TRUE(questions.empty());
  int skipped = -1;
  EXPECT_TRUE(guests[0]->WaitClosed(test::kWait, &skipped));
  EXPECT_EQ(skipped, 0);
}

TEST_F(RoomHostTest, APortTakenByAnotherListenerFailsWithTheExactMessage) {
  std::unique_ptr<RoomHost> second = MakeHost();
  const size_t linesBefore = DebugLines().size();
  try {
    second->Start(port, "127.0.0.1", kDefaultTokenKey);
    FAIL() << "a second host listened on the same port";
  } catch (const SocketError& error) {
    EXPECT_STREQ(error.what(), "Could not bind socket. Address and port are already in use.");
  }
  EXPECT_FALSE(second->Active());
  EXPECT_EQ(second->ListenPort(), port);
  EXPECT_EQ(DebugLines().size(), linesBefore);
}

TEST_F(RoomHostTest, HostsAgainOnTheSamePortRightAfterStopping) {
  LogIn("A");
  answer = true;
  ASSERT_TRUE(host->StopHosting());
  EXPECT_TRUE(guests[0]->WaitClosed());
  guests.clear();
  roster.clear();

  host->Start(port, "127.0.0.1", kDefaultTokenKey);
  EXPECT_TRUE(host->Active());
  EXPECT_EQ(host->BoundPort(), port);
  LogIn("B");
}

TEST_F(RoomHostTest, StopTimesOutWhileAConnectionThreadIsHeldAndCanBeRepeated) {
  LogIn("A");
  {
    std::lock_guard lock(debugLock);
    holdDebugLines = true;  // the next login's thread stays in its debug line
  }
  LogIn("B");
  answer = true;
  try {
    host->StopHosting();
    FAIL() << "the stop did not time out";
  } catch (const SocketError& error) {
    EXPECT_STREQ(error.what(), "Terminate Thread Timeout");
  }
  EXPECT_TRUE(host->Active());
  EXPECT_TRUE(ConnectRefused(port));
  EXPECT_TRUE(guests[0]->WaitClosed());  // its thread had no reason to wait

  ReleaseDebugLines();
  EXPECT_TRUE(host->StopHosting());
  EXPECT_FALSE(host->Active());
  EXPECT_TRUE(host->RosterNames().empty());
}

}  // namespace
}  // namespace yoriba
