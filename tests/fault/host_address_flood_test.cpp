// One hostile address against a room with the program's own limits: it
// churns connections or bursts from several at once, while an honest
// talker and an honest reader on other addresses go on. Outcomes are
// judged with bounds that hold on a loaded machine and under sanitizers;
// the figures are printed.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "codec/base64.h"
#include "host/room_host.h"
#include "protocol/fixed_texts.h"
#include "support/bounded_wait.h"
#include "support/chat_lines.h"
#include "support/honest_crowd.h"
#include "support/room_under_test.h"
#include "support/test_client.h"
#include "text/convert_error.h"
#include "token/token_key.h"

namespace yoriba {
namespace {

using namespace test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A guest that reads at most bytesPerSecond on its own thread and notes
// when each line from the talker arrived, and whether the host ended it.
class PacedReader {
 public:
  PacedReader(uint16_t port, const char* from, size_t bytesPerSecond)
      : client_(TestClient::From{from}, port), bytesPerSecond_(bytesPerSecond) {
    client_.SendLine("reader");
    thread_ = std::thread([this] { Run(); });
  }
  ~PacedReader() {
    stop_.store(true);
    thread_.join();
  }

  bool Ended() const { return ended_.load(); }
  // Arrival times of the talker's lines so far.
  std::vector<Clock::time_point> Talk() {
    std::lock_guard lock(lock_);
    return talk_;
  }
  // Lines that arrived whole so far, of any kind.
  size_t Lines() const { return lines_.load(); }
  // Arrivals and departures announced so far.
  size_t Comings() const { return comings_.load(); }

 private:
  void Run() {
    while (!stop_.load()) {
      const std::optional<std::string> line = client_.ReadRawLine(100ms);
      if (!line) {
        if (client_.Closed()) {
          ended_.store(true);
          return;
        }
        continue;
      }
      lines_.fetch_add(1);
      if (line->size() < 400) Note(*line);
      std::this_thread::sleep_for(std::chrono::microseconds(line->size() * 1000000 / bytesPerSecond_));
    }
  }
  void Note(const std::string& line) {
    std::string text;
    try {
      text = DecodeString(line);
    } catch (const EConvertError&) {
      return;
    }
    if (text.find("\r\ntalk ") != std::string::npos) {
      std::lock_guard lock(lock_);
      talk_.push_back(Clock::now());
    } else if (text.find("\r\nchurn ") != std::string::npos) {  // an arrival or departure of a churner
      comings_.fetch_add(1);
    }
  }

  TestClient client_;
  const size_t bytesPerSecond_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> ended_{false};
  std::atomic<size_t> lines_{0};
  std::atomic<size_t> comings_{0};
  std::mutex lock_;
  std::vector<Clock::time_point> talk_;
  std::thread thread_;
};

// Speaks one line every interval on its own thread.
class Talker {
 public:
  Talker(uint16_t port, const char* from) : client_(TestClient::From{from}, port) {
    client_.SendLine("talker");
    thread_ = std::thread([this] {
      for (int i = 0; !stop_.load(); ++i) {
        client_.SendLine("talk " + std::to_string(i));
        // Drains what it receives, so that it is never the slow one.
        while (client_.ReadRawLine(0ms)) {
        }
        std::this_thread::sleep_for(50ms);
      }
    });
  }
  ~Talker() {
    stop_.store(true);
    thread_.join();
  }

 private:
  TestClient client_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::unique_ptr<RoomHost> StartDefaultHost() {
  auto host = std::make_unique<RoomHost>(RoomHost::Callbacks{
      [](std::string_view) { return true; }, [](std::string) {}, [] { return std::string(kNow); }});
  host->Start(0, "127.0.0.1", kDefaultTokenKey);
  return host;
}

TEST(HostAddressFloodTest, ChurnFromOneAddressIsHeldToItsConnectRateAndTheTalkGoesOn) {
  auto host = StartDefaultHost();
  const uint16_t port = host->BoundPort();
  PacedReader reader(port, "127.0.0.4", 1000 * 1000);
  Talker talker(port, "127.0.0.3");
  ASSERT_TRUE(WaitUntil([&] { return host->RosterNames().size() == 2 && LoggedIn(*host) == 2; }));

  const Clock::time_point started = Clock::now();
  int cycles = 0;
  int refused = 0;
  // As fast as one thread can for three seconds, slowed down after 20,000
  // connects so that the connections the host leaves waiting (TIME_WAIT)
  // stay within bounds on a shared machine.
  while (Clock::now() - started < 3s) {
    if (cycles >= 20000) std::this_thread::sleep_for(1ms);
    TestClient churner(TestClient::From{"127.0.0.2"}, port);
    const std::optional<std::string> first = churner.ReadLine();
    ++cycles;
    // Logins wait a moment for a roster that lists them while others come
    // and go, so the burst's connections may still be open: too many at
    // once is as much a refusal as too many a minute.
    if (first == Entry(kHostVoice, kConnectingTooFast) || first == Entry(kHostVoice, kTooManyFromAddress)) {
      ++refused;
    } else {
      churner.SendLine("churn");
      churner.ReadLine();  // its arrival: it did log in
    }
    churner.Reset();  // leaves no port waiting on this side
  }
  const Clock::time_point stopped = Clock::now();
  std::this_thread::sleep_for(500ms);

  // Ten connections at once, then one each two seconds: at most twelve
  // logins in three seconds, each an arrival and a departure.
  EXPECT_LE(reader.Comings(), 2u * 12u);
  EXPECT_GE(refused, cycles - 12);
  EXPECT_FALSE(reader.Ended());
  const Clock::duration gap = LongestGap(reader.Talk(), started, stopped);
  EXPECT_LT(gap, kSanitized ? 5s : 2s);
  std::printf("[ figures  ] %d connects from one address in %.1f s, %d refused; the reader heard %zu arrivals "
              "and departures; longest gap between the talker's lines %.0f ms\n",
              cycles, std::chrono::duration<double>(stopped - started).count(), refused, reader.Comings(), std::chrono::duration<double, std::milli>(gap).count());
}

TEST(HostAddressFloodTest, BurstsFromSeveralConnectionsOfOneAddressEndNoHonestReader) {
  auto host = StartDefaultHost();
  const uint16_t port = host->BoundPort();
  PacedReader reader(port, "127.0.0.4", 1000 * 1000);
  Talker talker(port, "127.0.0.3");
  ASSERT_TRUE(WaitUntil([&] { return host->RosterNames().size() == 2; }));

  // Eight connections, each with 100 lines of 16 KB waiting to be taken.
  constexpr int kBursters = RoomLimits().maxPerAddress;
  const std::string line = EncodeString(std::string(12000, 'b')) + "\r\n";
  std::string burst;
  for (int i = 0; i < 100; ++i) burst += line;
  std::vector<std::unique_ptr<TestClient>> bursters;
  for (int b = 0; b < kBursters; ++b) {
    bursters.push_back(std::make_unique<TestClient>(TestClient::From{"127.0.0.2"}, port));
    bursters.back()->SendLine("burst" + std::to_string(b));
  }
  const Clock::time_point started = Clock::now();
  std::vector<std::thread> senders;
  std::atomic<int> sendersDone{0};
  for (auto& burster : bursters) {
    senders.emplace_back([&, client = burster.get()] {
      // The host takes them slowly: what the socket does not take in time
      // is simply not sent.
      try {
        client->SendRaw(burst, 6s);
      } catch (const std::exception&) {
      }
      sendersDone.fetch_add(1);
    });
  }
  std::this_thread::sleep_for(6s);
  const Clock::time_point stopped = Clock::now();
  for (std::thread& sender : senders) sender.join();

  EXPECT_FALSE(reader.Ended());
  EXPECT_GT(reader.Lines(), 10u);  // the bursts do reach it, at their address's pace
  const Clock::duration gap = LongestGap(reader.Talk(), started, stopped);
  EXPECT_LT(gap, kSanitized ? 5s : 2s);
  std::printf("[ figures  ] %d connections of one address bursting 16 KB lines for 6 s: reader at 1 MB/s "
              "%s, %zu lines read; longest gap between the talker's lines %.0f ms\n",
              kBursters, reader.Ended() ? "ended" : "not ended", reader.Lines(),
              std::chrono::duration<double, std::milli>(gap).count());
}

}  // namespace
}  // namespace yoriba
