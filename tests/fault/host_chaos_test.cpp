// 200 guests in one room while random ones break off: with half a line sent,
// right after speaking (while the broadcasts of that line and of others are
// being written), and while logging in. Afterwards every surviving guest has
// received one and the same sequence of broadcast lines, nothing of a broken
// line was relayed, every departure was announced once, and the host's
// memory and descriptors are back near where they started.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/base64.h"
#include "protocol/fixed_texts.h"
#include "protocol/roster.h"
#include "support/broadcast_order.h"
#include "support/chat_lines.h"
#include "support/guest_swarm.h"
#include "support/process_figures.h"
#include "support/room_under_test.h"

namespace yoriba {
namespace {

using namespace std::chrono_literals;
using namespace test;

constexpr size_t kGuests = 200;
constexpr int kRounds = 12;
constexpr int kSpeakersPerRound = 20;
constexpr int kNewcomersPerRound = 3;

std::string Nickname(size_t guest) { return "guest" + std::to_string(guest); }

class Room {
 public:
  Room() : host_(StartHost(CrowdLimits(kStallLimit))), swarm_(host_->BoundPort()), random_(20240102) {}

  RoomHost& Host() { return *host_; }
  GuestSwarm& Swarm() { return swarm_; }

  // Guests that arrive and log in; they count as survivors until broken.
  void LogIn(size_t count) {
    const size_t first = swarm_.Arrive(count, Nickname, 20s);
    for (size_t g = first; g < swarm_.Count(); ++g) {
      members_.push_back(g);
      nicknames_[g] = Nickname(g);
    }
  }

  size_t PickMember() {
    std::uniform_int_distribution<size_t> pick(0, members_.size() - 1);
    return members_[pick(random_)];
  }

  void Speak(size_t guest, int round, int turn) {
    const std::string text = "round " + std::to_string(round) + " turn " + std::to_string(turn);
    swarm_.SendLine(guest, text);
    spoken_[guest].push_back(text);
  }

  // Half of a chat line, then a reset.
  void BreakMidLine(size_t guest, int round) {
    const std::string line = EncodeString("never whole " + std::to_string(round)) + "\r\n";
    swarm_.SendRaw(guest, line.substr(0, line.size() / 2));
    swarm_.PumpFor(1ms);
    Break(guest);
  }

  // A whole line, then a reset as soon as its broadcast is under way.
  void BreakMidBroadcast(size_t guest, int round) {
    const std::string text = "last words " + std::to_string(round);
    swarm_.SendLine(guest, text);
    spoken_[guest].push_back(text);
    swarm_.PumpFor(1ms);
    Break(guest);
  }

  // A new connection reset before its nickname line is whole, and one reset
  // before it has even been greeted.
  void BreakMidLogin(int round) {
    const size_t halfway = swarm_.Connect();
    const std::string line = EncodeString("half a nickname " + std::to_string(round)) + "\r\n";
    swarm_.SendRaw(halfway, line.substr(0, line.size() - 3));
    const size_t early = swarm_.Connect();
    swarm_.PumpFor(2ms);
    swarm_.Reset(early);
    swarm_.Reset(halfway);
    ++brokenLogins_;
  }

  void Break(size_t guest) {
    swarm_.Reset(guest);
    members_.erase(std::find(members_.begin(), members_.end(), guest));
    broken_.push_back(guest);
  }

  const std::vector<size_t>& Members() const { return members_; }
  const std::vector<size_t>& Broken() const { return broken_; }
  const std::string& NicknameOf(size_t guest) { return nicknames_[guest]; }
  const std::vector<std::string>& Spoken(size_t guest) { return spoken_[guest]; }
  int BrokenLogins() const { return brokenLogins_; }
  std::mt19937& Random() { return random_; }

 private:
  std::unique_ptr<RoomHost> host_;
  GuestSwarm swarm_;
  std::mt19937 random_;
  std::vector<size_t> members_;  // logged in and never broken, in order of arrival
  std::vector<size_t> broken_;
  std::map<size_t, std::string> nicknames_;
  std::map<size_t, std::vector<std::string>> spoken_;
  int brokenLogins_ = 0;
};

TEST(HostChaosTest, TwoHundredGuestsBreakingOffAtRandomLeaveOneOrderForTheRest) {
  RaiseDescriptorLimit();
  const size_t startKiB = HeapInUseKiB();
  const size_t startDescriptors = OpenDescriptors();
  const auto started = std::chrono::steady_clock::now();
  {
    Room room;
    GuestSwarm& swarm = room.Swarm();
    room.LogIn(kGuests);
    ASSERT_EQ(swarm.FailedConnects(), 0u);
    ASSERT_TRUE(swarm.PumpUntil([&] { return LoggedIn(room.Host()) == kGuests; }, 20s));

    for (int round = 0; round < kRounds; ++round) {
      for (int turn = 0; turn < kSpeakersPerRound; ++turn) room.Speak(room.PickMember(), round, turn);
      room.BreakMidLine(room.PickMember(), round);
      room.BreakMidBroadcast(room.PickMember(), round);
      // Resets while the broadcasts of this round are still being written.
      for (int i = 0; i < 3; ++i) room.Break(room.PickMember());
      room.BreakMidLogin(round);
      room.LogIn(kNewcomersPerRound);
      swarm.PumpFor(20ms);
    }

    const std::vector<size_t>& members = room.Members();
    // Every break has been noticed once the roster holds just the members.
    ASSERT_TRUE(swarm.PumpUntil([&] { return room.Host().RosterNames().size() == members.size(); }, 20s))
        << room.Host().RosterNames().size() << " listed, " << members.size() << " members";
    // A last line. The host takes a broken guest off its list before it
    // announces the departure and sends the roster, so the last roster may
    // still be on its way and go out after this line. Once both the line
    // and a last roster that lists just the members have reached everyone,
    // so has everything before them.
    const size_t last = members.front();
    // Lines of different guests go out in the order they are read, and a
    // newcomer's thread reads its next line only once its roster is on its
    // way (one a roster interval at most): a newcomer's first words may
    // still be unread now. The last line goes after every member's words.
    ASSERT_TRUE(swarm.PumpUntil(
        [&] {
          const std::vector<LineId>& heard = swarm.Lines(last);
          return std::all_of(members.begin(), members.end(), [&](size_t g) {
            return std::all_of(room.Spoken(g).begin(), room.Spoken(g).end(), [&](const std::string& text) {
              LineId id;
              return swarm.Find(Entry(room.NicknameOf(g), text), id) &&
                     std::find(heard.begin(), heard.end(), id) != heard.end();
            });
          });
        },
        20s));
    room.Speak(last, kRounds, 0);
    const std::string lastEntry = Entry(room.NicknameOf(last), room.Spoken(last).back());
    std::vector<std::string> memberNames;
    for (size_t g : members) memberNames.push_back(room.NicknameOf(g));
    std::sort(memberNames.begin(), memberNames.end());
    const auto listsJustTheMembers = [&](LineId id) {
      std::vector<std::string> names = SplitNicknameList(swarm.Text(id).substr(kRosterPrefix.size()));
      std::sort(names.begin(), names.end());
      return names == memberNames;
    };
    const auto isRoster = [&](LineId id) { return swarm.Text(id).starts_with(kRosterPrefix); };
    ASSERT_TRUE(swarm.PumpUntil(
        [&] {
          LineId id;
          if (!swarm.Find(lastEntry, id)) return false;
          return std::all_of(members.begin(), members.end(), [&](size_t g) {
            const std::vector<LineId>& lines = swarm.Lines(g);
            const auto lastRoster = std::find_if(lines.rbegin(), lines.rend(), isRoster);
            return std::find(lines.rbegin(), lines.rend(), id) != lines.rend() && lastRoster != lines.rend() &&
                   listsJustTheMembers(*lastRoster);
          });
        },
        20s));

    EXPECT_EQ(swarm.BadLines(), 0u);
    EXPECT_EQ(swarm.FailedConnects(), 0u);
    for (size_t g : members) EXPECT_FALSE(swarm.Ended(g)) << "the host dropped healthy guest " << g;

    // One order: each member's broadcasts are the tail of the longest
    // sequence (a guest sees everything from its accept on).
    // Broadcasts leave out each guest's greeting, which every guest got.
    LineId greeting;
    ASSERT_TRUE(swarm.Find(Greeting(), greeting));
    std::vector<LineId> reference;
    const testing::AssertionResult oneOrder = TailsOfOneOrder(swarm, members, reference);
    EXPECT_TRUE(oneOrder);

    // Every line of the reference is one the host was meant to send, and
    // nothing spoken was lost or doubled.
    std::map<LineId, int> seen;
    for (LineId id : reference) ++seen[id];
    const auto times = [&](const std::string& text) {
      LineId id;
      return swarm.Find(text, id) ? seen[id] : 0;
    };
    std::set<LineId> expected;
    const auto expect = [&](const std::string& text) {
      LineId id;
      if (swarm.Find(text, id)) expected.insert(id);
    };
    for (size_t g : members) {
      expect(Arrival(room.NicknameOf(g)));
      for (const std::string& text : room.Spoken(g)) {
        EXPECT_EQ(times(Entry(room.NicknameOf(g), text)), 1) << "guest " << g << ": " << text;
        expect(Entry(room.NicknameOf(g), text));
      }
    }
    for (size_t g : room.Broken()) {
      expect(Arrival(room.NicknameOf(g)));
      EXPECT_EQ(times(Departure(room.NicknameOf(g))), 1) << "broken guest " << g;
      expect(Departure(room.NicknameOf(g)));
      // What a broken guest said before its reset may or may not have been
      // read; never twice.
      for (const std::string& text : room.Spoken(g)) {
        EXPECT_LE(times(Entry(room.NicknameOf(g), text)), 1);
        expect(Entry(room.NicknameOf(g), text));
      }
    }
    // A connection that never logged in leaves unseen.
    EXPECT_EQ(times(Departure(kLoggingIn)), 0);
    size_t rosters = 0;
    for (LineId id : reference) {
      if (swarm.Text(id).starts_with(kRosterPrefix)) {
        ++rosters;
        continue;
      }
      EXPECT_TRUE(expected.count(id)) << "unexpected line: " << swarm.Text(id);
    }

    // The host lists exactly the members, and so did the last roster it sent.
    std::vector<std::string> listed = room.Host().RosterNames();
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, memberNames);
    const auto lastRoster = std::find_if(reference.rbegin(), reference.rend(), isRoster);
    ASSERT_NE(lastRoster, reference.rend());
    EXPECT_TRUE(listsJustTheMembers(*lastRoster)) << swarm.Text(*lastRoster);

    std::printf("[ figures  ] %zu members %s (%zu lines, %zu rosters), %zu broken off, %d broken logins\n",
                members.size(), oneOrder ? "with identical broadcast tails" : "NOT all in one order",
                reference.size(), rosters, room.Broken().size(), 2 * room.BrokenLogins());
  }
  const size_t endKiB = HeapInUseKiB();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("[ figures  ] heap in use %zu KiB before, %zu KiB after; descriptors %zu before, "
              "%zu after; %.1f s\n",
              startKiB, endKiB, startDescriptors, OpenDescriptors(), seconds);
  EXPECT_EQ(OpenDescriptors(), startDescriptors);
  if (!kSanitized) {
    EXPECT_LT(endKiB, startKiB + 16 * 1024);
  }
}

}  // namespace
}  // namespace yoriba
