/*
 * Runs a WebSocketTransport on one end of a connected socket pair while the test plays the guest
 * on the other, sending frames and reading raw reply bytes. The caller of the transport sees no
 * framing: Receive hands out payload bytes, or -1 with EAGAIN when it took only frames without
 * data, and Send counts payload alone. Pings and closes are answered inside Receive, and the cost
 * of small frames adds up until TakeOverheadBytes collects it.
 */
#include "net/websocket_transport.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <string>
#include <thread>

#include "support/bounded_wait.h"
#include "support/socket_pair.h"

namespace yoriba {
namespace {

using test::ConnectedPair;

std::string Masked(uint8_t first, std::string_view payload) {
  std::string frame{static_cast<char>(first)};
  frame += static_cast<char>(0x80 | payload.size());  // short payloads only
  const char mask[4] = {'\x12', '\x34', '\x56', '\x78'};
  frame.append(mask, 4);
  for (size_t i = 0; i < payload.size(); ++i) frame += static_cast<char>(payload[i] ^ mask[i % 4]);
  return frame;
}

// Reads exactly size bytes from the guest's end, within the bounded wait.
std::string ReadExactly(int fd, size_t size) {
  std::string bytes;
  const auto deadline = std::chrono::steady_clock::now() + test::kWait;
  while (bytes.size() < size) {
    pollfd input{fd, POLLIN, 0};
    // On a timeout, an error or a closed end the bytes so far are returned, so the comparison in
    // the test fails instead of hanging.
    if (poll(&input, 1, test::RemainingMs(deadline)) <= 0) break;
    char buffer[65536];
    // Asking for no more than is missing leaves the following frames in the socket for the next
    // call.
    const ssize_t got = recv(fd, buffer, std::min(sizeof buffer, size - bytes.size()), 0);
    if (got <= 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

class WebSocketTransportTest : public ::testing::Test {
 protected:
  void SetUp() override { std::tie(host_, guest_) = ConnectedPair(); }
  void TearDown() override {
    close(host_);
    close(guest_);
  }
  void Guest(const std::string& bytes) { ASSERT_EQ(send(guest_, bytes.data(), bytes.size(), 0), ssize_t(bytes.size())); }
  int host_ = -1;
  int guest_ = -1;
};

TEST_F(WebSocketTransportTest, ReadsTheBytesOfBinaryMessagesWhateverTheirCuts) {
  WebSocketTransport transport(host_);
  Guest(Masked(0x02, "gsOC") + Masked(0x89, "hi") + Masked(0x80, "qIKk\r\n") + Masked(0x82, "YQ==\r\n"));
  std::string received;
  char buffer[256];
  // The data is 4 + 6 + 6 = 16 bytes; how many calls it takes depends on the cuts.
  while (received.size() < 16) {
    const ssize_t got = transport.Receive(buffer, sizeof buffer, false);
    if (got < 0 && errno == EAGAIN) continue;  // took the ping alone
    ASSERT_GT(got, 0);
    received.append(buffer, static_cast<size_t>(got));
  }
  EXPECT_EQ(received, "gsOCqIKk\r\nYQ==\r\n");
  EXPECT_EQ(ReadExactly(guest_, 4), "\x8a\x02hi") << "the ping is answered with its payload";
  // Each frame costs at least the minimum: the ping all of it, the others
  // what their data fell short of it.
  EXPECT_EQ(transport.TakeOverheadBytes(), 4 * kMinimumRecordCost - 16);
  EXPECT_EQ(transport.Receive(buffer, sizeof buffer, true), -1) << "nothing more has come";
  EXPECT_EQ(errno, EAGAIN);
}

// A waiting receive that took only frames without data returns, so that
// the connection charges them before it reads on.
TEST_F(WebSocketTransportTest, FramesWithoutDataAreChargedBeforeMoreIsRead) {
  WebSocketTransport transport(host_);
  Guest(Masked(0x89, "a") + Masked(0x8A, "b") + Masked(0x82, ""));
  auto received = std::async(std::launch::async, [&] {
    char buffer[256];
    const ssize_t got = transport.Receive(buffer, sizeof buffer, false);
    // errno belongs to the thread that made the call, so it travels back with the result.
    return std::pair(got, errno);
  });
  if (received.wait_for(test::kWait) != std::future_status::ready) {
    // The future from std::async waits for its task when destroyed, so without this byte the
    // failing test would hang.
    Guest(Masked(0x82, "x"));  // lets the receive end
    FAIL() << "the receive waited for data";
  }
  EXPECT_EQ(received.get(), (std::pair<ssize_t, int>(-1, EAGAIN)));
  EXPECT_EQ(transport.TakeOverheadBytes(), 3 * kMinimumRecordCost);
}

TEST_F(WebSocketTransportTest, EachSendIsOneBinaryFrame) {
  WebSocketTransport transport(host_);
  std::string first = "YQ==\r\n";
  std::string second = "Yg==\r\n";
  iovec parts[2] = {{first.data(), first.size()}, {second.data(), second.size()}};
  // 12 is the payload of both parts together; the 2-byte header is not counted.
  ASSERT_EQ(transport.Send(parts, 2), 12);
  EXPECT_EQ(ReadExactly(guest_, 14), "\x82\x0cYQ==\r\nYg==\r\n");
  const std::string big(70000, 'A');
  size_t sent = 0;
  std::string received;
  // The guest reads while the host sends, so the socket fills and empties.
  std::thread reader([&] { received = ReadExactly(guest_, 10 + big.size()); });
  const auto deadline = std::chrono::steady_clock::now() + test::kWait;
  while (sent < big.size() && std::chrono::steady_clock::now() < deadline) {
    iovec rest{const_cast<char*>(big.data() + sent), big.size() - sent};
    // A full socket can take part of the payload. The next call passes the remainder and must go
    // on with the same frame, since a single header of 10 bytes is expected for the 70000.
    const ssize_t taken = transport.Send(&rest, 1);
    if (taken > 0) {
      sent += static_cast<size_t>(taken);
    } else {
      ASSERT_EQ(errno, EAGAIN);
      pollfd output{host_, POLLOUT, 0};
      poll(&output, 1, 100);
    }
  }
  // The string received belongs to the reader thread until this join.
  reader.join();
  ASSERT_EQ(received.size(), 10 + big.size());
  // 70000 is 0x11170, which fills the last three of the eight length bytes.
  EXPECT_EQ(received.substr(0, 10), std::string("\x82\x7f\x00\x00\x00\x00\x00\x01\x11\x70", 10));
  EXPECT_EQ(received.substr(10), big);
}

TEST_F(WebSocketTransportTest, CloseIsAnsweredAndEndsTheReading) {
  struct Case {
    const char* name;
    std::string frame;
    std::string answer;
  };
  // A close status is sent back as it came, 1001 here; a close without one is answered with 1000,
  // text with 1003 and an unmasked frame with 1002.
  const Case cases[] = {
      {"close with a status", Masked(0x88, "\x03\xe9"), "\x88\x02\x03\xe9"},
      {"close without one", Masked(0x88, ""), "\x88\x02\x03\xe8"},
      {"text frame", Masked(0x81, "hi"), "\x88\x02\x03\xeb"},
      {"unmasked frame", "\x82\x01x", "\x88\x02\x03\xea"},
  };
  for (const Case& c : cases) {
    // A transport sends nothing after its close, so each case needs a connection of its own.
    const auto [host, guest] = ConnectedPair();
    WebSocketTransport transport(host);
    ASSERT_EQ(send(guest, c.frame.data(), c.frame.size(), 0), ssize_t(c.frame.size()));
    char buffer[64];
    EXPECT_EQ(transport.Receive(buffer, sizeof buffer, false), 0) << c.name;
    EXPECT_EQ(ReadExactly(guest, 4), c.answer) << c.name;
    iovec part{buffer, 1};
    EXPECT_EQ(transport.Send(&part, 1), -1) << c.name << ": nothing goes after the close";
    close(host);
    close(guest);
  }
}

TEST_F(WebSocketTransportTest, ShutdownAndKeepAliveSendTheirFrames) {
  WebSocketTransport transport(host_);
  transport.KeepAlive();
  EXPECT_EQ(ReadExactly(guest_, 2), std::string("\x89\x00", 2));
  transport.SetGoodbye(1008);
  // The close takes the status set just before, 1008 as 03 F0.
  transport.Shutdown();
  transport.Shutdown();
  EXPECT_EQ(ReadExactly(guest_, 4), "\x88\x02\x03\xf0") << "one close frame, with the status set";
}

}  // namespace
}  // namespace yoriba
