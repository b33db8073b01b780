// Many hostile addresses against a room with the program's own limits, each
// address within its own: bursts, connections that never log in,
// connecting and resetting, long names. Meanwhile two honest guests of
// another /24 speak a line every 200 ms and read everything, and a
// newcomer from a fresh address logs in. The honest guests are never ended
// and lose nothing. Bounds hold on a loaded machine and under sanitizers;
// the longest gap and the newcomer's login time are printed.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "codec/base64.h"
#include "host/room_host.h"
#include "protocol/fixed_texts.h"
#include "support/bounded_wait.h"
#include "support/chat_lines.h"
#include "support/guest_swarm.h"
#include "support/process_figures.h"
#include "support/test_client.h"
#include "text/convert_error.h"
#include "token/token_key.h"

namespace yoriba {
namespace {

using namespace test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kHonestInterval = 200ms;

// A guest that logs in, speaks a line every kHonestInterval and reads
// everything, on its own thread; it notes when each honest line arrived.
class HonestGuest {
 public:
  HonestGuest(uint16_t port, const char* from, std::string name)
      : client_(TestClient::From{from}, port), name_(std::move(name)) {
    client_.SendLine(name_);
    thread_ = std::thread([this] { Run(); });
  }
  ~HonestGuest() { Stop(); }

  // Both are in before either speaks, so each hears every line.
  void StartSpeaking() { speaking_.store(true); }
  void StopSpeaking() { speaking_.store(false); }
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
        nextLine = Clock::now();
      } else if (Clock::now() >= nextLine) {
        client_.SendLine("honest " + std::to_string(spoken_.load()));
        spoken_.fetch_add(1);
        nextLine += kHonestInterval;
      }
      const std::optional<std::string> line = client_.ReadRawLine(10ms);
      if (!line) {
        if (client_.Closed()) {
          ended_.store(true);
          return;
        }
        continue;
      }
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

double Ms(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// The loopback address of attacker number, from 127.1.0.1 on: a /24 and
// more of their own.
std::string AttackerAddress(size_t number) {
  return "127.1." + std::to_string(number / 250) + "." + std::to_string(1 + number % 250);
}

void PumpUntil(GuestSwarm& swarm, Clock::time_point until) {
  const Clock::time_point now = Clock::now();
  if (now < until) swarm.PumpFor(std::chrono::ceil<std::chrono::milliseconds>(until - now));
}

// An attack: set up on the swarm, then run until the deadline, pumping the
// swarm as it goes.
struct Attack {
  const char* name;
  std::function<void(RoomLimits&)> limits;
  std::function<void(GuestSwarm&, Clock::time_point until)> run;
};

// Attackers connect (and with a first line, log in) one address after
// another.
void Arrive(GuestSwarm& swarm, size_t addresses, size_t perAddress, const std::function<std::string(size_t)>& line) {
  for (size_t a = 0; a < addresses; ++a) {
    swarm.ConnectFrom(AttackerAddress(a).c_str());
    for (size_t c = 0; c < perAddress; ++c) {
      const size_t guest = swarm.Connect();
      const std::string first = line(guest);
      if (!first.empty()) swarm.SendLine(guest, first);
    }
    swarm.PumpFor(1ms);
  }
}

const Attack kAttacks[] = {
    {"60 addresses each bursting 16 lines of 16 KB at once", [](RoomLimits&) {},
     [](GuestSwarm& swarm, Clock::time_point until) {
       Arrive(swarm, 60, 1, [](size_t guest) { return "burster" + std::to_string(guest); });
       swarm.PumpFor(500ms);
       const std::string text(12200, 'b');
       for (size_t guest = 0; guest < swarm.Count(); ++guest) {
         for (int line = 0; line < 16; ++line) swarm.SendLine(guest, text);
       }
       PumpUntil(swarm, until);
     }},
    {"150 addresses with 8 connections each that never log in", [](RoomLimits& limits) { limits.loginTimeout = 3s; },
     [](GuestSwarm& swarm, Clock::time_point until) {
       Arrive(swarm, 150, 8, [](size_t) { return std::string(); });
       PumpUntil(swarm, until);
     }},
    {"100 addresses connecting and resetting", [](RoomLimits&) {},
     [](GuestSwarm& swarm, Clock::time_point until) {
       for (size_t round = 0; Clock::now() < until; ++round) {
         for (size_t a = 0; a < 100; ++a) {
           swarm.ConnectFrom(AttackerAddress(a).c_str());
           const size_t guest = swarm.Connect();
           swarm.PumpFor(1ms);
           swarm.Reset(guest);
         }
       }
     }},
    {"30 addresses with 8 guests each of 64-byte names", [](RoomLimits&) {},
     [](GuestSwarm& swarm, Clock::time_point until) {
       Arrive(swarm, 30, 8, [](size_t guest) {
         std::string name = "n" + std::to_string(guest);
         name.resize(64, 'x');
         return name;
       });
       PumpUntil(swarm, until);
     }},
};

TEST(HostCrowdTest, HonestGuestsAndANewcomerHoldAgainstManyAddresses) {
  RaiseDescriptorLimit();
  for (const Attack& attack : kAttacks) {
    SCOPED_TRACE(attack.name);
    RoomLimits limits;
    attack.limits(limits);
    auto host = std::make_unique<RoomHost>(
        RoomHost::Callbacks{[](std::string_view) { return true; }, [](std::string) {}, [] { return std::string(kNow); }},
        limits);
    host->Start(0, "127.0.0.1", kDefaultTokenKey);
    const uint16_t port = host->BoundPort();
    HonestGuest first(port, "127.0.2.1", "Hanako");
    HonestGuest second(port, "127.0.2.2", "Taro");
    ASSERT_TRUE(WaitUntil([&] { return host->RosterNames() == std::vector<std::string>{"Hanako", "Taro"}; }));
    first.StartSpeaking();
    second.StartSpeaking();

    const Clock::time_point started = Clock::now();
    const Clock::time_point until = started + 4s;
    double loginMs = -1;
    std::thread newcomer([&] {
      std::this_thread::sleep_for(2s);
      const Clock::time_point knocked = Clock::now();
      TestClient client(TestClient::From{"127.0.3.1"}, port);
      client.SendLine("Newcomer");
      const std::string arrival = Arrival("Newcomer");
      while (const std::optional<std::string> line = client.ReadLine(20s)) {
        if (*line == arrival) {
          loginMs = Ms(Clock::now() - knocked);
          break;
        }
      }
    });
    {
      GuestSwarm swarm(port);
      attack.run(swarm, until);
      newcomer.join();
    }
    const Clock::time_point stopped = Clock::now();
    first.StopSpeaking();
    second.StopSpeaking();

    // Every honest line reaches both honest guests.
    const auto all = [&] {
      std::set<std::string> lines;
      for (HonestGuest* guest : {&first, &second}) {
        for (int i = 0; i < guest->Spoken(); ++i) lines.insert(Entry(guest->Name(), "honest " + std::to_string(i)));
      }
      return lines;
    }();
    EXPECT_TRUE(WaitUntil([&] { return first.Heard() == all && second.Heard() == all; }, 20s))
        << first.Heard().size() << " and " << second.Heard().size() << " of " << all.size() << " honest lines";
    first.Stop();
    second.Stop();
    EXPECT_FALSE(first.Ended());
    EXPECT_FALSE(second.Ended());
    EXPECT_GE(loginMs, 0) << "the newcomer did not log in";
    const Clock::duration gap =
        std::max(LongestGap(first.Arrivals(), started, stopped), LongestGap(second.Arrivals(), started, stopped));
    EXPECT_LT(gap, kSanitized ? 6s : 3s);
    std::printf("[ figures  ] %s: honest guests %s, %zu honest lines each, longest gap %.0f ms; newcomer "
                "logged in after %.0f ms\n",
                attack.name, first.Ended() || second.Ended() ? "ended" : "never ended", all.size(), Ms(gap),
                loginMs);
  }
}

}  // namespace
}  // namespace yoriba
