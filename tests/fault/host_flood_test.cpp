// Guests that flood the host with what it must refuse (lines over the
// limit, garbage, endless bytes without a line feed), guests that leave half
// a line and fall silent, and a guest that never reads: only the offenders'
// own connections end, and everyone else keeps receiving every line in one
// order.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/line_reader.h"
#include "support/broadcast_order.h"
#include "support/chat_lines.h"
#include "support/guest_swarm.h"
#include "support/room_under_test.h"

namespace yoriba {
namespace {

using namespace std::chrono_literals;
using namespace test;
using Clock = std::chrono::steady_clock;

size_t Times(const GuestSwarm& swarm, const std::vector<LineId>& lines, const std::string& text) {
  LineId id;
  if (!swarm.Find(text, id)) return 0;
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), id));
}

std::string Named(const char* kind, size_t index) { return kind + std::to_string(index); }

TEST(HostFloodTest, OverlongLinesGarbageAndEndlessBytesEndOnlyTheirSenders) {
  constexpr size_t kChatters = 20;
  constexpr size_t kEach = 10;  // guests of each flooding kind
  constexpr int kLinesPerChatter = 10;
  auto host = StartHost(CrowdLimits(kStallLimit));
  GuestSwarm swarm(host->BoundPort());

  const size_t chatters = swarm.Arrive(kChatters, [](size_t g) { return Named("chatter", g); }, 20s);
  const size_t overlong = swarm.Arrive(kEach, [](size_t g) { return Named("overlong", g); }, 20s);
  const size_t garbage = swarm.Arrive(kEach, [](size_t g) { return Named("garbage", g); }, 20s);
  const size_t endless = swarm.Arrive(kEach, [](size_t g) { return Named("endless", g); }, 20s);
  const size_t halfLiners = swarm.Arrive(kEach, [](size_t g) { return Named("halfliner", g); }, 20s);
  const size_t guests = swarm.Count();
  ASSERT_TRUE(swarm.PumpUntil([&] { return LoggedIn(*host) == guests; }, 20s));

  // Everything at once: the floods go out while the chatters speak.
  std::mt19937 random(7);
  const std::string overlongLine = std::string(kMaxLineLength + 1, 'A') + "\r\n";
  for (size_t g = overlong; g < overlong + kEach; ++g) {
    for (int i = 0; i < 20; ++i) swarm.SendRaw(g, overlongLine);
  }
  for (size_t g = garbage; g < garbage + kEach; ++g) {
    std::string bytes = "\xFF\xFE";
    for (int i = 0; i < 65536; ++i) bytes += static_cast<char>(random());
    swarm.SendRaw(g, bytes + "\n");
  }
  for (size_t g = endless; g < endless + kEach; ++g) swarm.SendRaw(g, std::string(100000, 'Q'));
  for (size_t g = halfLiners; g < halfLiners + kEach; ++g) swarm.SendRaw(g, "Zm9vYmFy");
  for (int i = 0; i < kLinesPerChatter; ++i) {
    for (size_t g = chatters; g < chatters + kChatters; ++g) swarm.SendLine(g, "line " + std::to_string(i));
  }

  const auto offender = [&](size_t g) { return g >= overlong && g < halfLiners; };
  const auto allOffendersEnded = [&] {
    for (size_t g = overlong; g < halfLiners; ++g) {
      if (!swarm.Ended(g)) return false;
    }
    return true;
  };
  const auto chatRelayed = [&] {
    for (size_t g = chatters; g < chatters + kChatters; ++g) {
      if (Times(swarm, swarm.Lines(chatters), Entry(Named("chatter", g), "line " + std::to_string(kLinesPerChatter - 1))) != 1) {
        return false;
      }
    }
    return true;
  };
  ASSERT_TRUE(swarm.PumpUntil(
      [&] { return allOffendersEnded() && host->RosterNames().size() == kChatters + kEach && chatRelayed(); },
      20s))
      << host->RosterNames().size() << " still listed";

  // A last line reaches every remaining guest after everything before it.
  swarm.SendLine(chatters, "the end");
  const std::string lastEntry = Entry(Named("chatter", chatters), "the end");
  ASSERT_TRUE(swarm.PumpUntil(
      [&] {
        LineId id;
        if (!swarm.Find(lastEntry, id)) return false;
        for (size_t g = 0; g < guests; ++g) {
          if (!offender(g) && (swarm.Lines(g).empty() || swarm.Lines(g).back() != id)) return false;
        }
        return true;
      },
      20s)) << [&] {
        std::string stragglers;
        for (size_t g = 0; g < guests; ++g) {
          if (offender(g)) continue;
          stragglers += " " + std::to_string(g) + (swarm.Ended(g) ? "(ended)" : "") + ":" +
                        std::to_string(swarm.Lines(g).size()) + "/" + std::to_string(swarm.Unsent(g));
        }
        return stragglers;
      }();

  EXPECT_EQ(swarm.BadLines(), 0u);
  // The first chatter saw everything from the first arrival on; every other
  // remaining guest saw its tail.
  std::vector<size_t> remaining;
  for (size_t g = 0; g < guests; ++g) {
    if (offender(g)) continue;
    EXPECT_FALSE(swarm.Ended(g)) << "guest " << g;
    remaining.push_back(g);
  }
  std::vector<LineId> reference;
  EXPECT_TRUE(TailsOfOneOrder(swarm, remaining, reference));
  EXPECT_EQ(Broadcasts(swarm, chatters), reference) << "the first chatter missed broadcasts";
  for (size_t g = chatters; g < chatters + kChatters; ++g) {
    for (int i = 0; i < kLinesPerChatter; ++i) {
      EXPECT_EQ(Times(swarm, reference, Entry(Named("chatter", g), "line " + std::to_string(i))), 1u);
    }
  }
  // Each offender departed once, and nothing it sent was relayed: no entry
  // carries its name as the sender.
  const char* kinds[] = {"overlong", "garbage", "endless"};
  for (size_t k = 0; k < 3; ++k) {
    for (size_t g = overlong + k * kEach; g < overlong + (k + 1) * kEach; ++g) {
      const std::string name = Named(kinds[k], g);
      EXPECT_EQ(Times(swarm, reference, Departure(name)), 1u) << name;
      const std::string asSender = "\x81\x46" + name + "\x81\x46";
      for (LineId id : reference) EXPECT_FALSE(swarm.Text(id).starts_with(asSender)) << swarm.Text(id);
    }
  }
  std::vector<std::string> listed = host->RosterNames();
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> wanted;
  for (size_t g = chatters; g < chatters + kChatters; ++g) wanted.push_back(Named("chatter", g));
  for (size_t g = halfLiners; g < halfLiners + kEach; ++g) wanted.push_back(Named("halfliner", g));
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(listed, wanted);
  std::printf("[ figures  ] %zu offenders ended, %zu guests kept %zu broadcast lines in one order\n",
              3 * kEach, kChatters + kEach, reference.size());
}

TEST(HostFloodTest, GuestThatNeverReadsDepartsWhileTheOthersKeepReceiving) {
  constexpr size_t kReaders = 10;
  constexpr int kLinesPerReader = 100;
  // The whole chat, 8 MB for each reader, is sent at once, and this
  // one-thread swarm may read a guest several megabytes late under a
  // sanitizer: here only the stall may end a guest (the queue limit has
  // tests of its own).
  RoomLimits limits = CrowdLimits(kStallLimit);
  limits.sendQueueLimit = 256 * 1024 * 1024;
  auto host = StartHost(limits);
  GuestSwarm swarm(host->BoundPort());

  const size_t readers = swarm.Arrive(kReaders, [](size_t g) { return Named("reader", g); }, 20s);
  const size_t stuck = swarm.Connect(4096);
  swarm.SendLine(stuck, "stuck");
  ASSERT_TRUE(swarm.PumpUntil([&] { return LoggedIn(*host) == kReaders + 1; }, 20s));
  swarm.SetReading(stuck, false);
  // The name is taken before the arrival and its roster are broadcast: let
  // every reader have both before counting what it has.
  ASSERT_TRUE(swarm.PumpUntil(
      [&] {
        LineId arrival;
        if (!swarm.Find(Arrival("stuck"), arrival)) return false;
        for (size_t g = readers; g < readers + kReaders; ++g) {
          const std::vector<LineId>& lines = swarm.Lines(g);
          const auto at = std::find(lines.begin(), lines.end(), arrival);
          if (at == lines.end() || at + 1 == lines.end()) return false;
        }
        return true;
      },
      20s));

  // About 8 KiB per broadcast line, 1000 of them: far more than the stuck
  // guest's socket buffers hold.
  const std::string filler(6000, 'x');
  for (int i = 0; i < kLinesPerReader; ++i) {
    for (size_t g = readers; g < readers + kReaders; ++g) {
      swarm.SendLine(g, filler + std::to_string(i));
    }
  }
  // Each reader gets the chat, the departure and the roster after it.
  // Judged by what arrived, not by how many lines: a reader's name is taken
  // before its arrival and roster are broadcast, so the stuck guest's
  // arrival can overtake them, and a count taken now would then be two
  // short, end the wait before the departure and let the stuck guest go on
  // reading.
  const std::string departure = Departure("stuck");
  std::vector<std::string> lastLines;
  for (size_t g = readers; g < readers + kReaders; ++g) {
    lastLines.push_back(Entry(Named("reader", g), filler + std::to_string(kLinesPerReader - 1)));
  }
  const auto has = [&](size_t guest, const std::string& text) {
    LineId id;
    if (!swarm.Find(text, id)) return swarm.Lines(guest).end();
    return std::find(swarm.Lines(guest).begin(), swarm.Lines(guest).end(), id);
  };
  const auto hasEverything = [&](size_t guest) {
    const auto departureAt = has(guest, departure);
    if (departureAt == swarm.Lines(guest).end() || departureAt + 1 == swarm.Lines(guest).end()) return false;
    return std::all_of(lastLines.begin(), lastLines.end(),
                       [&](const std::string& last) { return has(guest, last) != swarm.Lines(guest).end(); });
  };
  const auto chatStarted = Clock::now();
  // When the host let the stuck guest go (to within one poll).
  auto departed = chatStarted;
  ASSERT_TRUE(swarm.PumpUntil(
      [&] {
        if (departed == chatStarted && host->RosterNames().size() == kReaders) departed = Clock::now();
        for (size_t g = readers; g < readers + kReaders; ++g) {
          if (!hasEverything(g)) return false;
        }
        return true;
      },
      30s))
      << [&] {
           std::string counts;
           for (size_t g = readers; g < readers + kReaders; ++g) {
             counts += " " + std::to_string(swarm.Lines(g).size()) +
                       (has(g, departure) == swarm.Lines(g).end() ? " without the departure" : "") +
                       (swarm.Ended(g) ? " (dropped)" : "");
           }
           return counts;
         }();
  const auto chatTook = Clock::now() - chatStarted;

  EXPECT_EQ(swarm.BadLines(), 0u);
  // The first reader saw everything from its arrival on; every other reader
  // saw its tail.
  std::vector<size_t> readerNumbers;
  for (size_t g = readers; g < readers + kReaders; ++g) readerNumbers.push_back(g);
  std::vector<LineId> reference;
  EXPECT_TRUE(TailsOfOneOrder(swarm, readerNumbers, reference));
  EXPECT_EQ(Broadcasts(swarm, readers), reference) << "the first reader missed broadcasts";
  for (size_t g = readers; g < readers + kReaders; ++g) {
    EXPECT_FALSE(swarm.Ended(g));
    const std::vector<LineId> lines = Broadcasts(swarm, g);
    EXPECT_EQ(Times(swarm, lines, departure), 1u);
    for (int i = 0; i < kLinesPerReader; i += 9) {
      EXPECT_EQ(Times(swarm, lines, Entry(Named("reader", readers), filler + std::to_string(i))), 1u);
    }
  }
  EXPECT_EQ(host->RosterNames().size(), kReaders);

  // What the stuck guest did get is one unbroken stretch of the same order,
  // and then its connection ends.
  swarm.SetReading(stuck, true);
  ASSERT_TRUE(swarm.PumpUntil([&] { return swarm.Ended(stuck); }, 10s));
  EXPECT_EQ(swarm.BadLines(), 0u);
  const std::vector<LineId> got = Broadcasts(swarm, stuck);
  const auto at = std::search(reference.begin(), reference.end(), got.begin(), got.end());
  EXPECT_NE(at, reference.end()) << "the stuck guest's " << got.size() << " lines are not a stretch of the order";

  const auto ms = [](Clock::duration d) {
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
  };
  std::printf("[ figures  ] stuck guest took %zu lines and departed %lld ms into the chat (stall limit "
              "%lld ms); %zu lines to %zu readers took %lld ms\n",
              got.size(), ms(departed - chatStarted), static_cast<long long>(kStallLimit.count()),
              kReaders * kLinesPerReader, kReaders, ms(chatTook));
}

}  // namespace
}  // namespace yoriba
