// Guests that read too slowly or not at all, and one that floods: each is
// dealt with on its own (ended, or its lines taken at the input rate) while
// the others keep talking without a pause.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/fixed_texts.h"
#include "support/bounded_wait.h"
#include "support/chat_lines.h"
#include "support/guest_swarm.h"
#include "support/process_figures.h"
#include "support/room_under_test.h"

namespace yoriba {
namespace {

using namespace std::chrono_literals;
using namespace test;
using Clock = std::chrono::steady_clock;

// The longest pause a guest that reads may see between two lines while the
// room talks. A room held up by a full guest pauses for seconds; the bound
// is wider under a sanitizer, which slows every thread.
constexpr auto kLongestGap = kSanitized ? 2000ms : 500ms;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A guest on a plain socket that reads about bytesPerSecond on a thread of
// its own, from a small receive buffer, until the host ends it.
class SlowReader {
 public:
  SlowReader(uint16_t port, int bytesPerSecond) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    const int buffer = 4096;
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    thread_ = std::thread([this, bytesPerSecond] { Read(bytesPerSecond / 10); });
  }
  ~SlowReader() {
    stop_.store(true);
    thread_.join();
    ::close(fd_);
  }
  bool Connected() const { return connected_; }
  void Send(const std::string& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  bool Ended() const { return ended_.load(); }

 private:
  void Read(int bytesPerTick) {
    std::vector<char> chunk(static_cast<size_t>(bytesPerTick));
    while (!stop_.load() && !ended_.load()) {
      std::this_thread::sleep_for(100ms);
      const ssize_t got = recv(fd_, chunk.data(), chunk.size(), MSG_DONTWAIT);
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) ended_.store(true);
    }
  }

  int fd_ = -1;
  bool connected_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<bool> ended_{false};
  std::thread thread_;
};

// Talkers that take turns speaking every few milliseconds, and the pauses
// the readers see, measured while the swarm is pumped.
class Chat {
 public:
  Chat(GuestSwarm& swarm, size_t firstTalker, size_t talkers, size_t firstReader, size_t readers)
      : swarm_(swarm), firstTalker_(firstTalker), talkers_(talkers), firstReader_(firstReader), readers_(readers) {
    for (size_t r = 0; r < readers; ++r) counts_.push_back(swarm.Lines(firstReader + r).size());
    lastLine_.assign(readers, Clock::now());
  }

  // Pumps, speaking one line every interval, until done() or wait passed.
  bool TalkUntil(const std::function<bool()>& done, std::chrono::milliseconds wait,
                 std::chrono::milliseconds interval = 10ms) {
    return swarm_.PumpUntil(
        [&] {
          const Clock::time_point now = Clock::now();
          for (size_t r = 0; r < readers_; ++r) {
            const size_t count = swarm_.Lines(firstReader_ + r).size();
            if (count != counts_[r]) {
              longestGap_ = std::max(longestGap_, now - lastLine_[r]);
              lastLine_[r] = now;
              counts_[r] = count;
            }
          }
          if (now >= nextLine_) {
            swarm_.SendLine(firstTalker_ + spoken_ % talkers_, "talk " + std::to_string(spoken_));
            ++spoken_;
            nextLine_ = now + interval;
          }
          return done();
        },
        wait);
  }
  // Lets the readers catch up with everything spoken.
  bool Finish() {
    return TalkUntil(
        [&] {
          for (size_t r = 0; r < readers_; ++r) {
            LineId id;
            const std::string last = Entry(TalkerName(spoken_ - 1), "talk " + std::to_string(spoken_ - 1));
            if (!swarm_.Find(last, id)) return false;
            const auto& lines = swarm_.Lines(firstReader_ + r);
            if (std::find(lines.begin(), lines.end(), id) == lines.end()) return false;
          }
          return true;
        },
        20s, std::chrono::hours(1));
  }
  // Every reader got every spoken line once, each talker's in the order
  // spoken. (Lines of different talkers are read on different threads of
  // the host, so their order among each other is not fixed.)
  void ExpectEverythingHeard() const {
    for (size_t r = 0; r < readers_; ++r) {
      std::vector<size_t> next(talkers_);
      for (size_t t = 0; t < talkers_; ++t) next[t] = t;
      for (const LineId id : swarm_.Lines(firstReader_ + r)) {
        const std::string& text = swarm_.Text(id);
        const size_t at = text.find("\r\ntalk ");
        if (at == std::string::npos) continue;
        const size_t line = std::stoul(text.substr(at + 7));
        const size_t talker = line % talkers_;
        EXPECT_EQ(text, Entry(TalkerName(line), "talk " + std::to_string(line)));
        EXPECT_EQ(line, next[talker]) << "reader " << r << ": talker " << talker << " out of order";
        next[talker] = line + talkers_;
      }
      for (size_t t = 0; t < talkers_; ++t) {
        EXPECT_GE(next[t], spoken_) << "reader " << r << " missed lines of talker " << t;
      }
    }
  }
  std::string TalkerName(size_t line) const { return "talker" + std::to_string(line % talkers_); }
  Clock::duration LongestGap() const { return longestGap_; }
  // Measures gaps from now on.
  void ResetGaps() {
    longestGap_ = Clock::duration::zero();
    lastLine_.assign(readers_, Clock::now());
  }
  size_t Spoken() const { return spoken_; }

 private:
  GuestSwarm& swarm_;
  const size_t firstTalker_, talkers_, firstReader_, readers_;
  std::vector<size_t> counts_;
  std::vector<Clock::time_point> lastLine_;
  Clock::duration longestGap_{0};
  Clock::time_point nextLine_{};
  size_t spoken_ = 0;
};

// A guest that logs in, then never reads again: the host's socket buffer
// for it fills, then its queue; 5 s after its socket took its last byte it
// departs. The talk meanwhile never pauses for anyone.
TEST(HostSlowReaderTest, AStoppedReaderDepartsFiveSecondsAfterItsLastProgressAndNobodyWaits) {
  RoomLimits limits = CrowdLimits(5s);
  limits.sendQueueLimit = 256 * 1024 * 1024;  // only the stall may end it
  auto host = StartHost(limits);
  GuestSwarm swarm(host->BoundPort());
  const size_t talkers = swarm.Arrive(3, [](size_t g) { return "talker" + std::to_string(g); }, 20s);
  const size_t filling = swarm.Arrive(1, [](size_t) { return "filler"; }, 20s);
  const size_t stopped = swarm.Connect(4096);
  swarm.SendLine(stopped, "stopped");
  ASSERT_TRUE(swarm.PumpUntil([&] { return LoggedIn(*host) == 5; }, 20s));
  swarm.SetReading(stopped, false);
  const Clock::time_point stoppedReading = Clock::now();

  // 600 lines of 16 KB on the wire: far more than the host's socket buffer
  // for it can hold (4 MB at most), so its last progress comes before the
  // others have read them all.
  const std::string filler(12000, 'f');
  std::vector<size_t> before;
  for (size_t g = talkers; g < talkers + 3; ++g) before.push_back(swarm.Lines(g).size());
  for (int i = 0; i < 600; ++i) swarm.SendLine(filling, filler);
  Chat chat(swarm, talkers, 3, talkers, 3);
  ASSERT_TRUE(chat.TalkUntil(
      [&] {
        for (size_t r = 0; r < 3; ++r) {
          if (swarm.Lines(talkers + r).size() < before[r] + 600) return false;
        }
        return true;
      },
      30s));
  const Clock::time_point fillerRead = Clock::now();
  // The gaps count from here: while the filler floods them, the guests of
  // this one-thread swarm spend long stretches reading it.
  chat.ResetGaps();

  Clock::time_point departed{};
  ASSERT_TRUE(chat.TalkUntil(
      [&] {
        if (host->RosterNames().size() == 4) departed = Clock::now();
        return departed != Clock::time_point{};
      },
      30s));
  ASSERT_TRUE(chat.Finish());
  chat.ExpectEverythingHeard();
  for (size_t g = talkers; g <= filling; ++g) EXPECT_FALSE(swarm.Ended(g));

  // Its last progress came after it stopped reading and before the filler
  // had reached the others.
  EXPECT_GE(departed - stoppedReading, 5s);
  EXPECT_LE(departed - fillerRead, 5s + (kSanitized ? 10s : 3s));
  EXPECT_LT(chat.LongestGap(), kLongestGap);
  std::printf("[ figures  ] stopped reader departed %.2f s after it stopped reading, %.2f s after the "
              "filler was read; %zu lines talked, longest gap %.0f ms\n",
              Seconds(departed - stoppedReading), Seconds(departed - fillerRead), chat.Spoken(),
              Seconds(chat.LongestGap()) * 1000);
}

// A talker that reads everything, a reader and a guest that never reads,
// with the room's own queue limit: the talker's 600 long lines fill the
// stopped guest's socket and queue while the host's writers fall behind
// everyone for a while. Only the stopped guest is ended: a guest whose
// socket has room or drains is never ended for the writers' slowness.
TEST(HostSlowReaderTest, AFastTalkerThatReadsEverythingIsNeverEndedBesideAStoppedGuest) {
  auto host = StartHost(CrowdLimits(kStallLimit));
  GuestSwarm swarm(host->BoundPort());
  const size_t talker = swarm.Arrive(1, [](size_t) { return "talker"; }, 20s);
  const size_t reader = swarm.Arrive(1, [](size_t) { return "reader"; }, 20s);
  const size_t stopped = swarm.Connect(4096);
  swarm.SendLine(stopped, "stopped");
  ASSERT_TRUE(swarm.PumpUntil([&] { return LoggedIn(*host) == 3; }, 20s));
  swarm.SetReading(stopped, false);

  const std::string filler(12000, 'f');
  const size_t talkerBefore = swarm.Lines(talker).size();
  const size_t readerBefore = swarm.Lines(reader).size();
  for (int i = 0; i < 600; ++i) swarm.SendLine(talker, filler);
  ASSERT_TRUE(swarm.PumpUntil(
      [&] {
        return swarm.Ended(talker) || swarm.Ended(reader) ||
               (swarm.Lines(talker).size() >= talkerBefore + 600 && swarm.Lines(reader).size() >= readerBefore + 600);
      },
      60s));
  EXPECT_FALSE(swarm.Ended(talker)) << "after " << swarm.Lines(talker).size() - talkerBefore << " lines";
  EXPECT_FALSE(swarm.Ended(reader)) << "after " << swarm.Lines(reader).size() - readerBefore << " lines";
  ASSERT_TRUE(swarm.PumpUntil([&] { return host->RosterNames().size() == 2; }, 30s));
}

// Five talkers that read everything send 64 long lines each at once beside
// a guest with a 1 KB receive buffer that reads nothing: the guest is
// ended, and every talker, never ended, hears of its departure and gets
// every long line.
TEST(HostSlowReaderTest, FiveTalkersAllHearTheDepartureOfTheGuestThatCannotKeepUp) {
  constexpr size_t kTalkers = 5;
  constexpr int kLines = 64;
  auto host = StartHost(CrowdLimits(kStallLimit));
  GuestSwarm swarm(host->BoundPort());
  const size_t talkers = swarm.Arrive(kTalkers, [](size_t g) { return "talker" + std::to_string(g); }, 20s);
  const size_t slow = swarm.Connect(1024);
  swarm.SendLine(slow, "slow");
  ASSERT_TRUE(swarm.PumpUntil([&] { return LoggedIn(*host) == kTalkers + 1; }, 20s));
  swarm.SetReading(slow, false);

  for (size_t g = talkers; g < talkers + kTalkers; ++g) {
    const std::string filler(12000, static_cast<char>('a' + g - talkers));
    for (int i = 0; i < kLines; ++i) swarm.SendLine(g, filler);
  }
  const std::string departure = Departure("slow");
  const auto heard = [&](size_t g) {
    LineId id;
    return swarm.Find(departure, id) &&
           std::find(swarm.Lines(g).begin(), swarm.Lines(g).end(), id) != swarm.Lines(g).end();
  };
  ASSERT_TRUE(swarm.PumpUntil(
      [&] {
        for (size_t g = talkers; g < talkers + kTalkers; ++g) {
          if (!swarm.Ended(g) && !heard(g)) return false;
        }
        return true;
      },
      60s));
  EXPECT_EQ(host->RosterNames().size(), kTalkers);
  for (size_t g = talkers; g < talkers + kTalkers; ++g) {
    EXPECT_FALSE(swarm.Ended(g)) << "talker " << g - talkers;
    EXPECT_TRUE(heard(g)) << "talker " << g - talkers;
  }
  // Every long line reached every talker.
  ASSERT_TRUE(swarm.PumpUntil(
      [&] {
        for (size_t g = talkers; g < talkers + kTalkers; ++g) {
          if (swarm.Lines(g).size() < kTalkers * kLines) return false;
        }
        return true;
      },
      30s));
}

// A guest that reads 1 KB a second while the others talk in long lines:
// once its queue passes the limit it departs; nobody waits for it meanwhile.
TEST(HostSlowReaderTest, ASlowReaderDepartsWhenItsQueuePassesTheLimitAndNobodyWaits) {
  RoomLimits limits = CrowdLimits(60s);  // only the limit may end it
  limits.sendQueueLimit = 1024 * 1024;
  auto host = StartHost(limits);
  GuestSwarm swarm(host->BoundPort());
  const size_t talkers = swarm.Arrive(3, [](size_t g) { return "talker" + std::to_string(g); }, 20s);
  const size_t filling = swarm.Arrive(1, [](size_t) { return "filler"; }, 20s);
  SlowReader slow(host->BoundPort(), 1000);
  ASSERT_TRUE(slow.Connected());
  slow.Send("c2xvdw==\r\n");  // "slow"
  ASSERT_TRUE(swarm.PumpUntil([&] { return LoggedIn(*host) == 5; }, 20s));

  Chat chat(swarm, talkers, 3, talkers, 3);
  const std::string filler(12000, 'f');
  size_t fillers = 0;
  const Clock::time_point started = Clock::now();
  ASSERT_TRUE(chat.TalkUntil(
      [&] {
        // Long lines alongside the talk, 4 MB a second: they pass the
        // host's socket buffer for the slow reader and the limit within
        // seconds, while a reader that keeps up never gets near either.
        if (fillers < 1000 && Clock::now() - started >= fillers * 4ms) {
          swarm.SendLine(filling, filler);
          ++fillers;
        }
        return host->RosterNames().size() == 4;
      },
      60s))
      << fillers << " long lines sent";
  const Clock::time_point departed = Clock::now();
  ASSERT_TRUE(chat.Finish());
  chat.ExpectEverythingHeard();
  for (size_t g = talkers; g <= filling; ++g) EXPECT_FALSE(swarm.Ended(g));
  EXPECT_TRUE(test::WaitUntil([&] { return slow.Ended(); }, 10s));
  EXPECT_LT(chat.LongestGap(), kLongestGap);
  std::printf("[ figures  ] 1 KB/s reader departed %.2f s into the talk after %zu long lines; %zu lines "
              "talked, longest gap %.0f ms\n",
              Seconds(departed - started), fillers, chat.Spoken(), Seconds(chat.LongestGap()) * 1000);
}

// Stopping while guests that stopped reading have megabytes queued: every
// connection ends within the stop's time, the queues are dropped (no guest
// hears of a departure) and their memory is given back.
TEST(HostSlowReaderTest, StoppingWithFullQueuesEndsEveryConnectionAndGivesTheMemoryBack) {
  constexpr size_t kStopped = 8;
  RoomLimits limits = CrowdLimits(60s);
  limits.sendQueueLimit = 256 * 1024 * 1024;  // nothing may end them before the stop
  auto host = StartHost(limits);
  GuestSwarm swarm(host->BoundPort());
  const size_t readers = swarm.Arrive(2, [](size_t g) { return "reader" + std::to_string(g); }, 20s);
  std::vector<size_t> stopped;
  for (size_t i = 0; i < kStopped; ++i) {
    stopped.push_back(swarm.Connect(4096));
    swarm.SendLine(stopped.back(), "stopped" + std::to_string(i));
  }
  ASSERT_TRUE(swarm.PumpUntil([&] { return LoggedIn(*host) == 2 + kStopped; }, 20s));
  // Names are taken before the arrivals and rosters go out: let every guest
  // have the roster that lists everyone by name first.
  const auto fullRoster = [&](LineId id) {
    const std::string& text = swarm.Text(id);
    return text.starts_with("@CLIENTS:") && std::count(text.begin(), text.end(), '\n') == 1 + kStopped &&
           text.find(kLoggingIn) == std::string::npos;
  };
  ASSERT_TRUE(swarm.PumpUntil(
      [&] {
        for (size_t g = 0; g < swarm.Count(); ++g) {
          if (std::none_of(swarm.Lines(g).begin(), swarm.Lines(g).end(), fullRoster)) return false;
        }
        return true;
      },
      20s));
  // Logins that ran together may each send a roster listing everyone: let
  // the last of them arrive too, so that nothing sent before the stop is
  // still on its way to a guest that stops reading now.
  ASSERT_TRUE(swarm.PumpUntilQuiet(200ms, 20s));
  for (const size_t g : stopped) swarm.SetReading(g, false);
  const size_t startKiB = HeapInUseKiB();

  // 600 lines of 16 KB on the wire: the host's socket buffer for each
  // stopped guest holds 4 MB at most, the rest (the same lines for all of
  // them, held once) waits in their queues.
  const std::string filler(12000, 'f');
  std::vector<size_t> before;
  for (size_t g = readers; g < readers + 2; ++g) before.push_back(swarm.Lines(g).size());
  for (int i = 0; i < 600; ++i) swarm.SendLine(readers, filler);
  ASSERT_TRUE(swarm.PumpUntil(
      [&] { return swarm.Lines(readers).size() >= before[0] + 600 && swarm.Lines(readers + 1).size() >= before[1] + 600; },
      30s));
  std::vector<size_t> heard;
  for (size_t g = 0; g < swarm.Count(); ++g) heard.push_back(swarm.Lines(g).size());
  const size_t fullKiB = HeapInUseKiB();

  const Clock::time_point stopStarted = Clock::now();
  bool stoppedHosting = false;
  ASSERT_NO_THROW(stoppedHosting = host->StopHosting()) << "the connections did not end within 5 s";
  const double stopSeconds = Seconds(Clock::now() - stopStarted);
  EXPECT_TRUE(stoppedHosting);
  // The writer lets go of what only the closed connections needed at its next turn,
  // which may come a moment after the stop returns on a busy machine.
  size_t stoppedKiB = HeapInUseKiB();
  test::WaitUntil([&] { return (stoppedKiB = HeapInUseKiB()) + 4 * 1024 < fullKiB; }, 2s);

  // The stopped guests now read what their sockets still held, then the end.
  for (const size_t g : stopped) swarm.SetReading(g, true);
  ASSERT_TRUE(swarm.PumpUntil(
      [&] {
        for (size_t g = 0; g < swarm.Count(); ++g) {
          if (!swarm.Ended(g)) return false;
        }
        return true;
      },
      30s));
  for (size_t g = 0; g < swarm.Count(); ++g) {
    const std::vector<LineId>& lines = swarm.Lines(g);
    // Only filler still on its way, and last perhaps the room's closing
    // line (a queue the stop dropped lost it too); no departure, no roster.
    for (size_t i = heard[g]; i < lines.size(); ++i) {
      if (i + 1 == lines.size() && swarm.Text(lines[i]) == Entry(kHostVoice, kRoomClosed)) continue;
      EXPECT_EQ(swarm.Text(lines[i]), Entry("reader0", filler)) << "guest " << g << ", line " << i;
    }
  }
  EXPECT_EQ(swarm.BadLines(), 0u);
  std::printf("[ figures  ] stop with %zu full queues took %.3f s; heap in use %zu KiB before the "
              "filler, %zu KiB with full queues, %zu KiB after the stop\n",
              kStopped, stopSeconds, startKiB, fullKiB, stoppedKiB);
  if (!kSanitized) {
    // At least 5.6 MB of lines waited; the stop lets go of them. Judged by
    // what the stop gives back, not against the start: the swarm lives in
    // this process too, and what it keeps grows by megabytes with how far
    // behind it read while the filler went out, more on a busy machine.
    EXPECT_LT(stoppedKiB + 4 * 1024, fullKiB);
  }
}

// A guest that sends as fast as its socket takes lines: its lines are taken
// at the input rate after the burst, every one once and in order, and the
// others' talk goes on without waiting behind them.
TEST(HostSlowReaderTest, AFlooderIsTakenAtTheInputRateAndTheTalkGoesOn) {
  constexpr int kRate = 50;
  constexpr int kBurst = RoomLimits().inputBurst;
  constexpr int kFlood = 250;
  auto host = StartHost(CrowdLimits(kStallLimit, kRate));
  GuestSwarm swarm(host->BoundPort());
  const size_t talker = swarm.Arrive(1, [](size_t) { return "talker0"; }, 20s);
  const size_t readers = swarm.Arrive(2, [](size_t g) { return "reader" + std::to_string(g); }, 20s);
  swarm.ConnectFrom("127.0.0.2");  // the input rate is shared by the guests of one address
  const size_t flooder = swarm.Arrive(1, [](size_t) { return "flooder"; }, 20s);
  ASSERT_TRUE(swarm.PumpUntil([&] { return LoggedIn(*host) == 4; }, 20s));

  Chat chat(swarm, talker, 1, readers, 2);
  const auto floodLines = [&](size_t g) {
    size_t count = 0;
    for (const LineId id : swarm.Lines(g)) {
      if (swarm.Text(id).find("\r\nflood ") != std::string::npos) ++count;
    }
    return count;
  };
  const Clock::time_point started = Clock::now();
  for (int i = 0; i < kFlood; ++i) swarm.SendLine(flooder, "flood " + std::to_string(i));
  size_t counted = 0;
  ASSERT_TRUE(chat.TalkUntil(
      [&] {
        counted = floodLines(readers);  // before the clock, so the bound errs on the safe side
        const double elapsed = Seconds(Clock::now() - started);
        EXPECT_LE(counted, static_cast<size_t>(kBurst + kRate * elapsed + 2)) << "at " << elapsed << " s";
        return counted == kFlood && floodLines(readers + 1) == kFlood;
      },
      30s, 20ms))
      << counted << " flood lines";
  const double floodSeconds = Seconds(Clock::now() - started);
  ASSERT_TRUE(chat.Finish());
  chat.ExpectEverythingHeard();
  for (size_t g = readers; g < readers + 2; ++g) {
    int next = 0;
    for (const LineId id : swarm.Lines(g)) {
      const std::string& text = swarm.Text(id);
      if (text.find("\r\nflood ") == std::string::npos) continue;
      EXPECT_EQ(text, Entry("flooder", "flood " + std::to_string(next))) << "reader " << g;
      ++next;
    }
  }
  EXPECT_GE(floodSeconds, (kFlood - kBurst - 1) / static_cast<double>(kRate));
  EXPECT_LT(chat.LongestGap(), kLongestGap);
  std::printf("[ figures  ] %d flood lines taken in %.2f s (rate %d, burst %d); %zu lines talked meanwhile, "
              "longest gap %.0f ms\n",
              kFlood, floodSeconds, kRate, kBurst, chat.Spoken(), Seconds(chat.LongestGap()) * 1000);
}

}  // namespace
}  // namespace yoriba
