/*
 * Measures how a room serves ordinary guests while a caller-supplied attack runs. Two HonestGuest
 * objects talk and listen on threads of their own, a third thread logs in a newcomer, and the
 * calling thread runs the attack through a GuestSwarm. The honest guests share only atomics and
 * mutex-guarded records with HoldAgainst, which first waits for both on the roster, then attacks,
 * silences them, waits for their lines to arrive and only then stops the threads and judges the
 * figures.
 */
#include "support/honest_crowd.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "codec/base64.h"
#include "host/room_host.h"
#include "support/bounded_wait.h"
#include "support/chat_lines.h"
#include "support/test_client.h"
#include "text/convert_error.h"

namespace yoriba::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// At this pace each honest guest speaks about 20 lines during the 4 s of the attack.
constexpr auto kHonestInterval = 200ms;
constexpr auto kAttackTime = 4s;
constexpr auto kNewcomerAfter = 2s;

// A guest that logs in, speaks a line every kHonestInterval and reads
// everything, on its own thread; it notes when each honest line arrived.
class HonestGuest {
 public:
  HonestGuest(const char* from, const char* host, uint16_t port, std::string name)
      : client_(TestClient::From{from}, host, port), name_(std::move(name)) {
    // The name goes out before the thread starts; from then on only Run uses client_, which
    // therefore needs no lock.
    client_.SendLine(name_);
    thread_ = std::thread([this] { Run(); });
  }
  ~HonestGuest() { Stop(); }

  // Both are in before either speaks, so each hears every line.
  void StartSpeaking() { speaking_.store(true); }
  void StopSpeaking() { speaking_.store(false); }
  // May be called more than once: the destructor calls it again after HoldAgainst has. The join
  // comes before the members that Run uses are destroyed.
  void Stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  const std::string& Name() const { return name_; }
  int Spoken() const { return spoken_.load(); }
  bool Ended() const { return ended_.load(); }
  // The honest lines (chat entries) received so far, and when each arrived.
  std::set<std::string> Heard() {
    std::lock_guard lock(lock_);
    return heard_;
  }
  std::vector<Clock::time_point> Arrivals() {
    std::lock_guard lock(lock_);
    return arrivals_;
  }

 private:
  void Run() {
    Clock::time_point nextLine = Clock::now();
    while (!stop_.load()) {
      if (!speaking_.load()) {
        // Moves the schedule along while silent, so that speaking starts with one line and not
        // with a burst of overdue ones.
        nextLine = Clock::now();
      } else if (Clock::now() >= nextLine) {
        client_.SendLine("honest " + std::to_string(spoken_.load()));
        // Counted after the send, so Spoken() never includes a line that has not been handed to
        // the client.
        spoken_.fetch_add(1);
        // Advances from the planned time, not from now: a line sent 50 ms late is followed by the
        // next after 150 ms, which keeps the average pace.
        nextLine += kHonestInterval;
      }
      // The short timeout bounds how long a quiet connection delays the next spoken line or the
      // stop.
      const std::optional<std::string> line = client_.ReadRawLine(10ms);
      if (!line) {
        if (client_.Closed()) {
          ended_.store(true);
          return;
        }
        continue;
      }
      // Honest entries are far shorter than this, so longer lines are read but not decoded.
      if (line->size() < 400) Note(*line);
    }
  }
  void Note(const std::string& line) {
    std::string text;
    try {
      text = DecodeString(line);
    } catch (const EConvertError&) {
      return;
    }
    // The line break before the word ties the match to the start of the text, after the sender and
    // time.
    if (text.find("\r\nhonest ") == std::string::npos) return;
    std::lock_guard lock(lock_);
    heard_.insert(text);
    arrivals_.push_back(Clock::now());
  }

  TestClient client_;
  const std::string name_;
  std::atomic<bool> speaking_{false};
  std::atomic<bool> stop_{false};
  std::atomic<bool> ended_{false};
  std::atomic<int> spoken_{0};
  std::mutex lock_;
  std::set<std::string> heard_;
  std::vector<Clock::time_point> arrivals_;
  std::thread thread_;
};

double Ms(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

}  // namespace

// Expects times in ascending order. Both edges count: from 0 to 10 with arrivals at 3 and 4 the
// gaps are 3, 1 and 6, so the result is 6; with no arrivals it is the whole span.
Clock::duration LongestGap(const std::vector<Clock::time_point>& times, Clock::time_point from,
                           Clock::time_point to) {
  Clock::duration longest{0};
  Clock::time_point last = from;
  for (const Clock::time_point at : times) {
    if (at < from || at > to) continue;
    longest = std::max(longest, at - last);
    last = at;
  }
  return std::max(longest, to - last);
}

void PumpUntil(GuestSwarm& swarm, Clock::time_point until) {
  const Clock::time_point now = Clock::now();
  if (now < until) swarm.PumpFor(std::chrono::ceil<std::chrono::milliseconds>(until - now));
}

void HoldAgainst(const char* name, RoomHost& host, const CrowdAddresses& addresses, const CrowdAttack& attack) {
  const uint16_t port = host.BoundPort();
  HonestGuest first(addresses.honest[0], addresses.host, port, "Hanako");
  HonestGuest second(addresses.honest[1], addresses.host, port, "Taro");
  // Each connection lists itself from its own thread, so two that connect
  // together may be listed in either order.
  ASSERT_TRUE(WaitUntil([&] {
    std::vector<std::string> names = host.RosterNames();
    std::sort(names.begin(), names.end());
    return names == std::vector<std::string>{"Hanako", "Taro"};
  }));
  first.StartSpeaking();
  second.StartSpeaking();

  const Clock::time_point started = Clock::now();
  const Clock::time_point until = started + kAttackTime;
  // Stays negative unless the newcomer sees its own arrival. The newcomer thread writes it and it
  // is read only after the join, so it needs no lock.
  double loginMs = -1;
  std::thread newcomer([&] {
    std::this_thread::sleep_for(kNewcomerAfter);
    const Clock::time_point knocked = Clock::now();
    TestClient client(TestClient::From{addresses.newcomer}, addresses.host, port);
    client.SendLine("Newcomer");
    const std::string arrival = Arrival("Newcomer");
    // The 20 s apply to each line, not to the login as a whole.
    while (const std::optional<std::string> line = client.ReadLine(20s)) {
      if (*line == arrival) {
        loginMs = Ms(Clock::now() - knocked);
        break;
      }
    }
  });
  {
    // The block closes the attacking guests before the honest lines are checked, but only after
    // the newcomer is done, so its login runs beside their open connections.
    GuestSwarm swarm(addresses.host, port);
    attack(swarm, until);
    newcomer.join();
  }
  const Clock::time_point stopped = Clock::now();
  first.StopSpeaking();
  second.StopSpeaking();

  // Every honest line reaches both honest guests. Counted afresh at each
  // check: a guest that was already sending when told to stop speaks one
  // line more.
  const auto all = [&] {
    std::set<std::string> lines;
    for (HonestGuest* guest : {&first, &second}) {
      // The expected entries carry the fixed time kNow, so the comparison is exact only with a
      // host that uses that time text.
      for (int i = 0; i < guest->Spoken(); ++i) lines.insert(Entry(guest->Name(), "honest " + std::to_string(i)));
    }
    return lines;
  };
  EXPECT_TRUE(WaitUntil([&] { return first.Heard() == all() && second.Heard() == all(); }, 20s))
      << first.Heard().size() << " and " << second.Heard().size() << " of " << all().size() << " honest lines";
  // Joining both threads first makes the end flags and arrival times final before they are judged.
  first.Stop();
  second.Stop();
  EXPECT_FALSE(first.Ended());
  EXPECT_FALSE(second.Ended());
  EXPECT_GE(loginMs, 0) << "the newcomer did not log in";
  // Arrivals after stopped are ignored. A guest that heard nothing would show the whole span as
  // its gap, so silence cannot pass for a short one.
  const Clock::duration gap =
      std::max(LongestGap(first.Arrivals(), started, stopped), LongestGap(second.Arrivals(), started, stopped));
  EXPECT_LT(gap, kSanitized ? 6s : 3s);
  std::printf("[ figures  ] %s: honest guests %s, %zu honest lines each, longest gap %.0f ms; newcomer "
              "logged in after %.0f ms\n",
              name, first.Ended() || second.Ended() ? "ended" : "never ended", all().size(), Ms(gap), loginMs);
}

}  // namespace yoriba::test
