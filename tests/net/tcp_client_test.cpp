/*
 * Runs a TcpClient against a hand-driven peer on the loopback and checks its events, line reading,
 * writing and the ways a connection ends. The fixture points the client at the peer's port and
 * counts the runs of OnDisconnected. A test connects, lets the peer send, close or reset, and then
 * looks at the lines, the errors and that count. Client and peer share one thread: the system
 * finishes the handshake in the listen backlog, so Connect can return before the peer accepts.
 * What depends on arrival is polled up to a deadline.
 */
#include "net/tcp_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "net/socket_error.h"
#include "support/test_client.h"

namespace yoriba {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// The host's end for these tests: a listener on 127.0.0.1 and the one
// connection it accepts, driven byte by byte.
class Peer {
 public:
  Peer() {
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listenFd_, 4) != 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      ADD_FAILURE() << "cannot listen";
    }
    port_ = ntohs(address.sin_port);
  }
  ~Peer() {
    Close();
    ::close(listenFd_);
  }

  uint16_t Port() const { return port_; }

  // The poll bounds the wait, so a client that never came gives false instead of a hang. fd_ is
  // overwritten, so a test that connects twice calls Close in between.
  bool Accept() {
    pollfd pending{listenFd_, POLLIN, 0};
    if (poll(&pending, 1, static_cast<int>(test::kWait.count())) != 1) return false;
    fd_ = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    return fd_ >= 0;
  }
  // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
  // would end the test process.
  void Send(const std::string& bytes) {
    ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }
  // Exactly count bytes, or what came before the wait ran out.
  std::string Receive(size_t count) {
    std::string bytes;
    const auto deadline = Clock::now() + test::kWait;
    while (bytes.size() < count && Clock::now() < deadline) {
      pollfd readable{fd_, POLLIN, 0};
      // Short polls let the loop look at the deadline again.
      if (poll(&readable, 1, 50) != 1) continue;
      char chunk[256];
      // Asks for no more than is missing, so later bytes stay in the socket for the next call.
      const ssize_t got = recv(fd_, chunk, std::min(sizeof chunk, count - bytes.size()), 0);
      if (got <= 0) break;
      bytes.append(chunk, static_cast<size_t>(got));
    }
    return bytes;
  }
  // Throws away any data still arriving until recv reports the end (0) or an error such as a
  // reset.
  bool SeesClose() {
    const auto deadline = Clock::now() + test::kWait;
    while (Clock::now() < deadline) {
      pollfd readable{fd_, POLLIN, 0};
      if (poll(&readable, 1, 50) != 1) continue;
      char byte;
      if (recv(fd_, &byte, 1, 0) <= 0) return true;
    }
    return false;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  void Reset() {
    // Lingering switched on with a time of 0 makes close send a reset instead of an orderly end.
    const linger abortive{1, 0};
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    Close();
  }

 private:
  int listenFd_ = -1;
  int fd_ = -1;
  uint16_t port_ = 0;
};

class TcpClientTest : public testing::Test {
 protected:
  void SetUp() override {
    client.Host = "127.0.0.1";
    client.Port = peer.Port();
    client.OnDisconnected = [this] { ++disconnects; };
  }

  // A failed ASSERT leaves only this function; the calling test goes on.
  void Connect() {
    client.Connect();
    ASSERT_TRUE(peer.Accept());
  }

  // Reads with short waits until a line or an error comes.
  std::optional<std::string> ReadNextLine() {
    // An error from ReadLine passes through to the test, which the test of overlong lines relies
    // on.
    const auto deadline = Clock::now() + test::kWait;
    std::optional<std::string> line;
    while (!line && Clock::now() < deadline) line = client.ReadLine(20);
    return line;
  }

  // Calls the connected test until it answers false.
  bool BecomesDisconnected() {
    // Connected() does more than report a flag: with no read in between, it notices the peer's end
    // and runs OnDisconnected.
    return test::WaitUntil([this] { return !client.Connected(); });
  }

  // Declared before client, so it is destroyed after it.
  Peer peer;
  TcpClient client;
  int disconnects = 0;
};

TEST_F(TcpClientTest, LocalhostInAnyCaseMeansTheLoopback) {
  for (const char* host : {"localhost", "LOCALHOST", "LocalHost"}) {
    SCOPED_TRACE(host);
    client.Host = host;
    Connect();
    EXPECT_TRUE(client.Connected());
    client.Disconnect();
    peer.Close();
  }
}

TEST_F(TcpClientTest, OnConnectedRunsInsideConnectAndMayWrite) {
  bool connectedSeen = false;
  // Runs before Connect returns, with the connection already usable: the 6 bytes of "nick" and CR
  // LF reach the peer.
  client.OnConnected = [&] {
    connectedSeen = client.Connected();
    client.WriteLine("nick");
  };
  Connect();
  EXPECT_TRUE(connectedSeen);
  EXPECT_EQ(peer.Receive(6), "nick\r\n");
  EXPECT_EQ(disconnects, 0);
}

// OnDisconnected belongs to a connection that was made, so a refused one leaves the count at 0.
TEST_F(TcpClientTest, ARefusedConnectNamesTheErrorAndRunsNoDisconnect) {
  const test::ReservedPort unused;
  client.Port = unused.Port();
  try {
    client.Connect();
    FAIL() << "connected to a port that nothing listens on";
  } catch (const SocketError& error) {
    EXPECT_STREQ(error.what(), "Socket Error # 111\nConnection refused.");
  }
  EXPECT_FALSE(client.Connected());
  EXPECT_EQ(disconnects, 0);
}

TEST_F(TcpClientTest, AnErrorInOnConnectedClosesAndReachesTheCaller) {
  client.OnConnected = [] { throw SocketError("nickname not sent"); };
  EXPECT_THROW(client.Connect(), SocketError);
  EXPECT_FALSE(client.Connected());
  EXPECT_EQ(disconnects, 0);
  // The handshake was complete before OnConnected threw, so the peer can still accept the
  // connection and then see it end.
  ASSERT_TRUE(peer.Accept());
  EXPECT_TRUE(peer.SeesClose());
}

TEST_F(TcpClientTest, TimedReadsKeepPartialLines) {
  Connect();
  EXPECT_EQ(client.ReadLine(20), std::nullopt);
  peer.Send("ab");
  EXPECT_EQ(client.ReadLine(50), std::nullopt);
  // The "ab" of the timed-out read is kept and joined to "c". The rest is cut at each LF, with at
  // most one CR before it dropped, so "z\r\r\n" gives "z\r".
  peer.Send("c\r\nxy\nz\r\r\n");
  EXPECT_EQ(ReadNextLine(), "abc");
  EXPECT_EQ(client.ReadLine(0), "xy");
  EXPECT_EQ(client.ReadLine(0), "z\r");
  EXPECT_EQ(client.ReadLine(20), std::nullopt);
  EXPECT_TRUE(client.Connected());
}

// An empty line comes back as an empty string, a timeout as nullopt; callers must not treat them
// alike.
TEST_F(TcpClientTest, AnEmptyLineIsALineNotATimeout) {
  Connect();
  peer.Send("\r\n\nafter\r\n");
  EXPECT_EQ(ReadNextLine(), "");
  EXPECT_EQ(client.ReadLine(0), "");
  EXPECT_EQ(client.ReadLine(0), "after");
  EXPECT_EQ(client.ReadLine(0), std::nullopt);
}

TEST_F(TcpClientTest, AnOrderlyCloseEndsTheConnectionOnceTheLinesAreRead) {
  Connect();
  peer.Send("last\r\npartial");
  peer.Close();
  // Gives the close time to arrive, so that the next answer of true is due to the unread line and
  // not to a close still on its way.
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_TRUE(client.Connected());  // a complete line is left
  EXPECT_EQ(ReadNextLine(), "last");
  // "partial" has no LF and never becomes a line, so it does not hold the connection open.
  EXPECT_TRUE(BecomesDisconnected());
  EXPECT_EQ(disconnects, 1);
  EXPECT_FALSE(client.Connected());
  client.Disconnect();
  EXPECT_EQ(disconnects, 1);
  EXPECT_THROW(client.ReadLine(0), SocketError);
}

TEST_F(TcpClientTest, ReadingPastAnOrderlyCloseFailsAfterTheDisconnect) {
  Connect();
  peer.Close();
  const auto deadline = Clock::now() + test::kWait;
  bool failed = false;
  while (!failed && Clock::now() < deadline) {
    try {
      // Until the close arrives a read merely times out; after that it throws, and OnDisconnected
      // has run by then.
      EXPECT_EQ(client.ReadLine(20), std::nullopt);
    } catch (const SocketError&) {
      failed = true;
    }
  }
  EXPECT_TRUE(failed);
  EXPECT_EQ(disconnects, 1);
  EXPECT_FALSE(client.Connected());
  EXPECT_EQ(disconnects, 1);
}

TEST_F(TcpClientTest, AResetEndsTheConnectionLikeAClose) {
  Connect();
  peer.Reset();
  EXPECT_TRUE(BecomesDisconnected());
  EXPECT_EQ(disconnects, 1);
}

TEST_F(TcpClientTest, ALineOverTheLimitIsSkippedAndReadingGoesOn) {
  Connect();
  // 16385 bytes before the LF are too many even without a CR. Each overlong line throws once and
  // is dropped up to its LF, so "next" and "after" are still read whole.
  peer.Send(std::string(20000, 'A') + "\r\nnext\r\n" + std::string(16385, 'B') + "\nafter\n");
  EXPECT_THROW(ReadNextLine(), SocketError);
  EXPECT_EQ(ReadNextLine(), "next");
  EXPECT_THROW(ReadNextLine(), SocketError);
  EXPECT_EQ(ReadNextLine(), "after");
  EXPECT_TRUE(client.Connected());
  EXPECT_EQ(disconnects, 0);
}

TEST_F(TcpClientTest, ALineAtTheLimitIsRead) {
  Connect();
  // Together with the CR this makes 16384 bytes before the LF.
  const std::string longest(16383, 'C');
  peer.Send(longest + "\r\n");
  EXPECT_EQ(ReadNextLine(), longest);
}

TEST_F(TcpClientTest, WritesTextAndCrLf) {
  Connect();
  client.WriteLine("hello");
  client.WriteLine("");
  EXPECT_EQ(peer.Receive(9), "hello\r\n\r\n");
}

// Reading and writing throw when nothing was ever connected, while Disconnect is allowed at any
// time.
TEST_F(TcpClientTest, WithoutAConnectionWritingFailsAndDisconnectDoesNothing) {
  EXPECT_THROW(client.WriteLine("x"), SocketError);
  EXPECT_THROW(client.ReadLine(0), SocketError);
  client.Disconnect();
  EXPECT_FALSE(client.Connected());
  EXPECT_EQ(disconnects, 0);
}

// OnDisconnected has run by the time Disconnect returns, and a second call finds nothing to end.
TEST_F(TcpClientTest, DisconnectClosesAndRunsOnDisconnectedOnce) {
  Connect();
  client.Disconnect();
  EXPECT_EQ(disconnects, 1);
  EXPECT_FALSE(client.Connected());
  EXPECT_THROW(client.WriteLine("x"), SocketError);
  EXPECT_TRUE(peer.SeesClose());
  client.Disconnect();
  EXPECT_EQ(disconnects, 1);
}

TEST_F(TcpClientTest, ANewConnectionStartsWithAnEmptyInputBuffer) {
  Connect();
  peer.Send("stale\r\nhalf");
  // Lets the old bytes arrive before the disconnect; neither "stale" nor "half" may show up in
  // front of "fresh".
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_TRUE(client.Connected());
  client.Disconnect();
  peer.Close();

  Connect();
  peer.Send("fresh\r\n");
  EXPECT_EQ(ReadNextLine(), "fresh");
}

// Destroying a connected client closes its socket, which the peer sees, but runs no callback; only
// the inner client connects here.
TEST_F(TcpClientTest, TheDestructorClosesWithoutOnDisconnected) {
  int destroyedDisconnects = 0;
  {
    TcpClient other;
    other.Host = "127.0.0.1";
    other.Port = peer.Port();
    other.OnDisconnected = [&] { ++destroyedDisconnects; };
    other.Connect();
    ASSERT_TRUE(peer.Accept());
  }
  EXPECT_TRUE(peer.SeesClose());
  EXPECT_EQ(destroyedDisconnects, 0);
}

}  // namespace
}  // namespace yoriba
