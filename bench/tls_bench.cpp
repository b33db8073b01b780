// What TLS costs a room, against the plain wire in the same run: the lines
// delivered per second with every guest on TLS or every guest plain, and
// the time for 1,000 guests to connect and log in; the plain figures are a
// room without TLS, as rooms were before it. One process: the room
// host with its limits off, and guests on threads of their own.
//
//   build/bench/tls_bench [guests speakers lines logins]   (default 100 10 1000 1000)

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "codec/base64.h"
#include "host/room_host.h"
#include "net/socket_layer.h"
#include "net/tcp_client.h"
#include "tls/host_key.h"
#include "tls/tls_session.h"
#include "token/token_key.h"

namespace yoriba {
namespace {

using Clock = std::chrono::steady_clock;

// A TLS room for tls, else a plain room as before TLS existed.
std::unique_ptr<RoomHost> StartRoom(const HostKey& key, bool tls) {
  RoomLimits limits = RoomLimits().WithoutAddressLimits();
  limits.loginTimeout = std::chrono::seconds(0);
  auto host = std::make_unique<RoomHost>(
      RoomHost::Callbacks{[](std::string_view) { return true; }, [](std::string) {}, [] { return std::string("now"); }},
      limits);
  host->UseTls(tls ? &key : nullptr, false);
  host->Start(0, "127.0.0.1", kDefaultTokenKey);
  return host;
}

std::unique_ptr<TcpClient> Connect(uint16_t port, const std::string& fingerprint, int number) {
  auto client = std::make_unique<TcpClient>();
  client->Host = "127.0.0.1";
  client->Port = port;
  if (!fingerprint.empty()) {
    client->Secure = [fingerprint](int fd) {
      return ConnectSecurely(fd, fingerprint, Clock::now() + std::chrono::seconds(30));
    };
  }
  client->Connect();
  client->WriteLine(EncodeString("g" + std::to_string(number)));
  return client;
}

// Seconds until count guests, connected one after another, are all
// listed. Every arrival sends the roster to everyone, so the guests already
// in read all the while, on a thread of their own, as people's programs do.
double LoginSeconds(const HostKey& key, bool tls, int count) {
  const std::unique_ptr<RoomHost> host = StartRoom(key, tls);
  std::mutex lock;
  std::vector<std::unique_ptr<TcpClient>> guests;  // guarded by lock
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done.load()) {
      {
        std::lock_guard hold(lock);
        for (auto& guest : guests) {
          while (guest->ReadLine(0)) {
          }
        }
      }
      // Lets the connecting thread in.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const auto started = Clock::now();
  for (int i = 0; i < count; ++i) {
    std::unique_ptr<TcpClient> guest = Connect(host->BoundPort(), tls ? key.fingerprint : "", i);
    std::lock_guard hold(lock);
    guests.push_back(std::move(guest));
  }
  for (;;) {
    const std::vector<std::string> names = host->RosterNames();
    if (std::count_if(names.begin(), names.end(), [](const std::string& name) { return name != "Logging In"; }) ==
        count) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  done.store(true);
  reader.join();
  guests.clear();
  host->StopHosting();
  return seconds;
}

// Lines delivered per second: speakers of the guests send lines each at
// full speed; every guest reads until it has every spoken line.
double DeliveredPerSecond(const HostKey& key, bool tls, int guestCount, int speakers, int lines) {
  const std::unique_ptr<RoomHost> host = StartRoom(key, tls);
  std::vector<std::unique_ptr<TcpClient>> guests;
  for (int i = 0; i < guestCount; ++i) guests.push_back(Connect(host->BoundPort(), tls ? key.fingerprint : "", i));
  while (host->RosterNames().size() < static_cast<size_t>(guestCount)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Drops what the logins brought.
  for (auto& guest : guests) {
    while (guest->ReadLine(0)) {
    }
  }
  const std::string text = EncodeString("a line of about the length people type in a chat");
  const long long expected = static_cast<long long>(speakers) * lines;
  std::vector<std::thread> threads;
  const auto started = Clock::now();
  for (int i = 0; i < guestCount; ++i) {
    threads.emplace_back([&, i] {
      TcpClient& guest = *guests[static_cast<size_t>(i)];
      long long received = 0;
      int sent = 0;
      const bool speaker = i < speakers;
      while (received < expected) {
        if (speaker && sent < lines) {
          guest.WriteLine(text);
          ++sent;
        }
        while (const std::optional<std::string> line = guest.ReadLine(speaker && sent < lines ? 0 : 1000)) {
          if (line->size() > 60) ++received;  // a chat entry, not a roster
          if ((speaker && sent < lines) || received == expected) break;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  guests.clear();
  host->StopHosting();
  return static_cast<double>(expected) * guestCount / seconds;
}

}  // namespace
}  // namespace yoriba

int main(int argc, char** argv) {
  using namespace yoriba;
  const int guests = argc > 1 ? std::atoi(argv[1]) : 100;
  const int speakers = argc > 2 ? std::atoi(argv[2]) : 10;
  const int lines = argc > 3 ? std::atoi(argv[3]) : 1000;
  const int logins = argc > 4 ? std::atoi(argv[4]) : 1000;
  RaiseOpenFileLimit();
  const std::filesystem::path directory = std::filesystem::temp_directory_path() / "yoriba-tls-bench";
  std::filesystem::remove_all(directory);
  const HostKey key = LoadOrMakeHostKey((directory / "host-key.pem").string());

  std::printf("| run | plain | TLS | TLS / plain |\n|---|---|---|---|\n");
  const double plainRate = DeliveredPerSecond(key, false, guests, speakers, lines);
  const double tlsRate = DeliveredPerSecond(key, true, guests, speakers, lines);
  std::printf("| %d guests, %d speakers x %d lines: delivered lines/s | %.0f | %.0f | %.2f |\n", guests, speakers,
              lines, plainRate, tlsRate, tlsRate / plainRate);
  const double plainLogin = LoginSeconds(key, false, logins);
  const double tlsLogin = LoginSeconds(key, true, logins);
  std::printf("| %d guests connect and log in one after another: s | %.3f | %.3f | %.2f |\n", logins, plainLogin,
              tlsLogin, tlsLogin / plainLogin);
  std::filesystem::remove_all(directory);
  return 0;
}
