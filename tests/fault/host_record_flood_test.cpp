// One hostile address that sends records and frames instead of lines: TLS
// KeyUpdates, lines cut into one-byte TLS records or one-byte WebSocket
// frames. Each costs the host a read and a decryption or an unmasking, so
// the host charges each one to the address's input pace and ends a
// connection that sends handshake messages too fast, while the honest
// guests go on. Bounds hold on a loaded machine and under sanitizers.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "codec/base64.h"
#include "host/room_host.h"
#include "net/transport.h"
#include "support/bounded_wait.h"
#include "support/chat_lines.h"
#include "support/recorded_room.h"
#include "support/room_under_test.h"
#include "support/test_client.h"
#include "support/two_host_keys.h"

namespace yoriba {
namespace {

using namespace test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

SSL_CTX* AnyKeyContext() {
  static SSL_CTX* const context = [] {
    SSL_CTX* made = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(made, TLS1_3_VERSION);
    // These guests attack the room; which key it holds is not the point.
    SSL_CTX_set_verify(made, SSL_VERIFY_NONE, nullptr);
    return made;
  }();
  return context;
}

// A guest that cuts what it sends into records or frames as the test says:
// TLS through OpenSSL itself, which also sends KeyUpdates, or WebSocket
// frames written by hand. One thread; every wait ends at a deadline.
class RawGuest {
 public:
  enum class Kind { kTls, kWeb };

  // Connects from the loopback address from; throws std::runtime_error
  // when it cannot set up.
  RawGuest(Kind kind, const char* from, uint16_t port) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      throw std::runtime_error("cannot connect");
    }
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    const Clock::time_point deadline = Clock::now() + kWait;
    if (kind == Kind::kWeb) {
      SendWhole(
          "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n",
          deadline);
      std::string answer;
      while (answer.find("\r\n\r\n") == std::string::npos) {
        char byte;
        if (!Await(POLLIN, deadline) || recv(fd_, &byte, 1, 0) != 1) throw std::runtime_error("no upgrade");
        answer += byte;
      }
      if (answer.find(" 101 ") == std::string::npos) throw std::runtime_error("upgrade refused: " + answer);
      return;
    }
    ssl_ = SSL_new(AnyKeyContext());
    SSL_set_fd(ssl_, fd_);
    for (;;) {
      const int result = SSL_connect(ssl_);
      if (result == 1) return;
      if (!AwaitSsl(result, deadline)) throw std::runtime_error("TLS handshake failed");
    }
  }
  ~RawGuest() {
    if (ssl_ != nullptr) SSL_free(ssl_);
    close(fd_);
  }
  RawGuest(const RawGuest&) = delete;
  RawGuest& operator=(const RawGuest&) = delete;

  // Sends bytes, every piece of at most piece bytes a record or a frame of
  // its own; false when the connection ended or the wait ran out.
  bool Send(std::string_view bytes, size_t piece) {
    const Clock::time_point deadline = Clock::now() + kWait;
    for (; !bytes.empty(); bytes.remove_prefix(std::min(piece, bytes.size()))) {
      const std::string_view part = bytes.substr(0, piece);
      if (ssl_ == nullptr) {
        std::string frame = "\x82";
        frame += static_cast<char>(0x80 | part.size());  // short pieces only
        frame.append(4, '\0');  // a zero mask: the bytes go as they are
        frame += part;
        if (!SendWhole(frame, deadline)) return false;
        continue;
      }
      for (;;) {
        size_t written = 0;
        const int result = SSL_write_ex(ssl_, part.data(), part.size(), &written);
        if (result == 1) break;
        if (!AwaitSsl(result, deadline)) return false;
      }
    }
    return true;
  }

  // Sends a KeyUpdate that asks for one back; false when the connection
  // ended or the wait ran out.
  bool KeyUpdate() {
    const Clock::time_point deadline = Clock::now() + kWait;
    if (SSL_key_update(ssl_, SSL_KEY_UPDATE_REQUESTED) != 1) return false;
    for (;;) {
      const int result = SSL_do_handshake(ssl_);
      if (result == 1) return true;
      if (!AwaitSsl(result, deadline)) return false;
    }
  }

  // The next whole line, decoded; nothing when none came within wait or
  // the connection ended.
  std::optional<std::string> ReadLine(std::chrono::milliseconds wait = kWait) {
    const Clock::time_point deadline = Clock::now() + wait;
    for (;;) {
      const size_t end = received_.find('\n');
      if (end != std::string::npos) {
        std::string line = received_.substr(0, end);
        received_.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return DecodeString(line);
      }
      if (!ReceiveSome(deadline)) return std::nullopt;
    }
  }

  // Reads until a line equals expected; false when none did in time.
  bool ReadUntil(const std::string& expected) {
    while (const std::optional<std::string> line = ReadLine()) {
      if (*line == expected) return true;
    }
    return false;
  }

  // True when the host ended the connection within wait.
  bool WaitClosed(std::chrono::milliseconds wait = kWait) {
    const Clock::time_point deadline = Clock::now() + wait;
    while (ReceiveSome(deadline)) received_.clear();
    return ended_;
  }

 private:
  bool Await(short events, Clock::time_point deadline) {
    pollfd ready{fd_, events, 0};
    return poll(&ready, 1, RemainingMs(deadline)) > 0;
  }

  // Waits for what OpenSSL wants after result; false when the connection
  // broke or the wait ran out.
  bool AwaitSsl(int result, Clock::time_point deadline) {
    const int error = SSL_get_error(ssl_, result);
    ERR_clear_error();
    if (error == SSL_ERROR_WANT_READ) return Await(POLLIN, deadline);
    if (error == SSL_ERROR_WANT_WRITE) return Await(POLLOUT, deadline);
    ended_ = true;
    return false;
  }

  bool SendWhole(std::string_view bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
      const ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent > 0) {
        bytes.remove_prefix(static_cast<size_t>(sent));
      } else if (sent < 0 && errno != EAGAIN && errno != EINTR) {
        ended_ = true;
        return false;
      } else if (!Await(POLLOUT, deadline)) {
        return false;
      }
    }
    return true;
  }

  // Adds what has come to received_, waiting for it until deadline; false
  // when the connection ended or nothing came.
  bool ReceiveSome(Clock::time_point deadline) {
    char buffer[16384];
    for (;;) {
      if (ssl_ != nullptr) {
        size_t read = 0;
        const int result = SSL_read_ex(ssl_, buffer, sizeof buffer, &read);
        if (result == 1) {
          received_.append(buffer, read);
          return true;
        }
        if (!AwaitSsl(result, deadline)) return false;
        continue;
      }
      const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
      if (got > 0) {
        Unframe(std::string_view(buffer, static_cast<size_t>(got)));
        return true;
      }
      if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        ended_ = true;
        return false;
      }
      if (!Await(POLLIN, deadline)) return false;
    }
  }

  // The room's frames are unmasked and never fragmented; their binary
  // payloads are the lines.
  void Unframe(std::string_view bytes) {
    frames_ += bytes;
    for (;;) {
      if (frames_.size() < 2) return;
      const uint8_t length7 = static_cast<uint8_t>(frames_[1]) & 0x7F;
      size_t header = 2;
      uint64_t length = length7;
      if (length7 >= 126) {
        header = length7 == 126 ? 4 : 10;
        if (frames_.size() < header) return;
        length = 0;
        for (size_t i = 2; i < header; ++i) length = (length << 8) | static_cast<uint8_t>(frames_[i]);
      }
      if (frames_.size() < header + length) return;
      if ((frames_[0] & 0x0F) == 0x2) received_.append(frames_, header, length);
      frames_.erase(0, header + length);
    }
  }

  const int fd_;
  SSL* ssl_ = nullptr;  // TLS only
  std::string received_;
  std::string frames_;  // web only: bytes of frames not yet whole
  bool ended_ = false;
};

// The time from a guest's line to its echo.
Clock::duration Echo(TestClient& guest, const std::string& name, const std::string& text) {
  const Clock::time_point sent = Clock::now();
  guest.SendLine(text);
  while (const std::optional<std::string> line = guest.ReadLine()) {
    if (*line == Entry(name, text)) return Clock::now() - sent;
  }
  return kWait;
}

class HostRecordFloodTest : public TwoHostKeysTest {
 protected:
  // OpenSSL writes these guests' sockets without MSG_NOSIGNAL; a socket the
  // host has ended must fail the write, not end the test.
  static void SetUpTestSuite() {
    TwoHostKeysTest::SetUpTestSuite();
    signal(SIGPIPE, SIG_IGN);
  }
};

TEST_F(HostRecordFloodTest, KeyUpdatesTooFastEndTheirConnectionsAndHonestEchoesStayPrompt) {
  RecordedRoom room;  // the room's own limits
  room.host.UseTls(key_, false);
  room.Start();
  const uint16_t port = room.host.BoundPort();
  TestClient honest(TestClient::Tls{key_->fingerprint}, port);
  honest.SendLine("honest");
  ASSERT_LT(Echo(honest, "honest", "hello"), kWait);

  // A guest that updates its keys now and then stays, and its lines still
  // come through in both directions: a few at once, one more a second
  // later (the host may read the first ones late, so within the burst).
  {
    RawGuest careful(RawGuest::Kind::kTls, "127.0.0.3", port);
    ASSERT_TRUE(careful.Send(EncodeString("careful") + "\r\n", 1024));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(careful.KeyUpdate()) << i;
    std::this_thread::sleep_for(1100ms);
    ASSERT_TRUE(careful.KeyUpdate());
    ASSERT_TRUE(careful.Send(EncodeString("still here") + "\r\n", 1024));
    EXPECT_TRUE(careful.ReadUntil(Entry("careful", "still here")));
  }

  // One address's eight connections send KeyUpdates as fast as they can.
  constexpr int kAttackers = RoomLimits().maxPerAddress;
  std::atomic<int> ended{0};
  std::atomic<int> updates{0};
  std::vector<std::thread> attackers;
  for (int i = 0; i < kAttackers; ++i) {
    attackers.emplace_back([&, i] {
      try {
        RawGuest guest(RawGuest::Kind::kTls, "127.0.0.2", port);
        if (!guest.Send(EncodeString("updater" + std::to_string(i)) + "\r\n", 1024)) return;
        const Clock::time_point stop = Clock::now() + kWait;
        while (Clock::now() < stop && guest.KeyUpdate()) updates.fetch_add(1);
        if (guest.WaitClosed()) ended.fetch_add(1);
      } catch (const std::runtime_error&) {
        // Refused at its connect: not counted as ended, so the test fails.
      }
    });
  }
  Clock::duration slowest{0};
  for (int i = 0; i < 10; ++i) {
    slowest = std::max(slowest, Echo(honest, "honest", "line " + std::to_string(i)));
    std::this_thread::sleep_for(100ms);
  }
  for (std::thread& attacker : attackers) attacker.join();

  EXPECT_EQ(ended.load(), kAttackers);
  EXPECT_LT(slowest, kSanitized ? 5s : 2s);
  EXPECT_TRUE(WaitUntil([&] { return room.host.RosterNames() == std::vector<std::string>{"honest"}; }));
  // The operator reads why each was ended, and nothing of the careful guest.
  EXPECT_EQ(room.DebugLinesWith("Ended: TLS handshake messages too often from 127.0.0.2"), kAttackers);
  EXPECT_EQ(room.DebugLinesWith("Ended: TLS handshake messages too often from 127.0.0.3"), 0u);
  std::printf("[ figures  ] %d KeyUpdates sent before %d connections were ended; slowest honest echo %.0f ms\n",
              updates.load(), ended.load(), std::chrono::duration<double, std::milli>(slowest).count());
}

// The lines of one guest, cut into pieces of piece bytes, each a record or
// a frame of its own: how long from the first byte sent to the last
// line's echo.
Clock::duration SendLinesInPieces(RawGuest::Kind kind, const char* from, uint16_t port, int lines, size_t piece) {
  RawGuest guest(kind, from, port);
  const std::string name = std::string("guest ") + from;
  if (!guest.Send(EncodeString(name) + "\r\n", 1024) || !guest.ReadUntil(Arrival(name))) return kWait;
  const std::string line = EncodeString("abc") + "\r\n";
  const Clock::time_point started = Clock::now();
  for (int i = 0; i < lines; ++i) {
    if (!guest.Send(line, piece)) return kWait;
  }
  for (int i = 0; i < lines; ++i) {
    if (!guest.ReadUntil(Entry(name, "abc"))) return kWait;
  }
  return Clock::now() - started;
}

TEST_F(HostRecordFloodTest, OneByteRecordsAndFramesCostWhatShortLinesOfTheMinimumWould) {
  // 50 minimum records a second, after a burst of 10.
  RoomLimits limits;
  limits.inputBytes = static_cast<int>(50 * kMinimumRecordCost);
  limits.inputByteBurst = static_cast<int>(10 * kMinimumRecordCost);
  struct Case {
    const char* name;
    RawGuest::Kind kind;
  };
  for (const Case c : {Case{"TLS records", RawGuest::Kind::kTls}, Case{"WebSocket frames", RawGuest::Kind::kWeb}}) {
    SCOPED_TRACE(c.name);
    RecordedRoom room(limits);
    if (c.kind == RawGuest::Kind::kTls) {
      room.host.UseTls(key_, false);
    } else {
      room.host.UseWeb(true);
    }
    room.Start();
    const uint16_t port = room.host.BoundPort();

    // Twenty lines of six bytes within the line pace: every byte its own
    // record costs the minimum, 120 of them, 2.2 s past the burst.
    constexpr int kLines = 20;
    const size_t lineBytes = EncodeString("abc").size() + 2;
    const double paced = static_cast<double>(kLines * lineBytes * kMinimumRecordCost - limits.inputByteBurst) /
                         static_cast<double>(limits.inputBytes);
    const Clock::duration tiny = SendLinesInPieces(c.kind, "127.0.0.2", port, kLines, 1);
    EXPECT_GE(tiny, std::chrono::duration<double>(paced * 0.8));
    EXPECT_LT(tiny, kWait) << "every line came through";
    // The same lines a record each from another address: 20 minimums,
    // 0.2 s past the burst.
    const Clock::duration whole = SendLinesInPieces(c.kind, "127.0.0.3", port, kLines, 1024);
    EXPECT_LT(whole, std::chrono::duration<double>(paced * 0.8));
    std::printf("[ figures  ] %s: %d lines of one-byte pieces took %.2f s (the pace allows %.2f s), of whole "
                "pieces %.2f s\n",
                c.name, kLines, std::chrono::duration<double>(tiny).count(), paced,
                std::chrono::duration<double>(whole).count());
  }
}

}  // namespace
}  // namespace yoriba
