#include "tls/tls_session.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

#include "support/socket_pair.h"
#include "support/two_host_keys.h"
#include "tls/host_key.h"

namespace yoriba {
namespace {

using std::chrono::steady_clock;
using test::ConnectedPair;

class TlsSessionTest : public test::TwoHostKeysTest {
 protected:
  static TlsDeadline InFiveSeconds() { return steady_clock::now() + std::chrono::seconds(5); }
};

std::string ReceiveAll(Transport& transport, size_t size) {
  std::string received;
  char buffer[4096];
  while (received.size() < size) {
    const ssize_t got = transport.Receive(buffer, sizeof buffer, false);
    if (got < 0 && errno == EAGAIN) continue;  // took records that gave no data
    if (got <= 0) break;
    received.append(buffer, static_cast<size_t>(got));
  }
  return received;
}

void SendAll(Transport& transport, const std::string& text) {
  size_t sent = 0;
  while (sent < text.size()) {
    iovec part{const_cast<char*>(text.data() + sent), text.size() - sent};
    const ssize_t taken = transport.Send(&part, 1);
    if (taken > 0) {
      sent += static_cast<size_t>(taken);
    } else {
      ASSERT_EQ(errno, EAGAIN);
      usleep(1000);
    }
  }
}

TEST_F(TlsSessionTest, PinnedKeyJoinsAndBytesGoBothWays) {
  const auto [hostFd, guestFd] = ConnectedPair();
  const TlsHost host(*key_);
  auto accepted = std::async(std::launch::async, [&, hostFd = hostFd] { return host.Accept(hostFd, InFiveSeconds()); });
  const std::unique_ptr<Transport> guest = ConnectSecurely(guestFd, key_->fingerprint, InFiveSeconds());
  const std::unique_ptr<Transport> served = accepted.get();

  // More than one record each way, so that partial sends are gathered again.
  std::string big(100000, 'x');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  auto hostReads = std::async(std::launch::async, [&] { return ReceiveAll(*served, big.size()); });
  SendAll(*guest, big);
  EXPECT_EQ(hostReads.get(), big);
  auto guestReads = std::async(std::launch::async, [&] { return ReceiveAll(*guest, 5); });
  SendAll(*served, "hello");
  EXPECT_EQ(guestReads.get(), "hello");

  // A goodbye reads as the end, as a plain close does.
  served->Shutdown();
  char byte;
  EXPECT_EQ(guest->Receive(&byte, 1, false), 0);
  close(hostFd);
  close(guestFd);
}

// The host charges each of the guest's records what its data falls short
// of the minimum, once the next record begins; the handshake is not the
// guest's input.
TEST_F(TlsSessionTest, TheHostChargesWhatEachRecordFallsShortOfTheMinimum) {
  const auto [hostFd, guestFd] = ConnectedPair();
  const TlsHost host(*key_);
  auto accepted = std::async(std::launch::async, [&, hostFd = hostFd] { return host.Accept(hostFd, InFiveSeconds()); });
  const std::unique_ptr<Transport> guest = ConnectSecurely(guestFd, key_->fingerprint, InFiveSeconds());
  const std::unique_ptr<Transport> served = accepted.get();

  const std::string full(kMinimumRecordCost + 44, 'a');
  SendAll(*guest, full);  // one record each
  EXPECT_EQ(ReceiveAll(*served, full.size()), full);
  EXPECT_EQ(served->TakeOverheadBytes(), 0u);
  SendAll(*guest, "b");
  SendAll(*guest, full);
  EXPECT_EQ(ReceiveAll(*served, 1 + full.size()), "b" + full);
  EXPECT_EQ(served->TakeOverheadBytes(), kMinimumRecordCost - 1);
  // The guest's side counts nothing.
  SendAll(*served, "c");
  EXPECT_EQ(ReceiveAll(*guest, 1), "c");
  EXPECT_EQ(guest->TakeOverheadBytes(), 0u);
  close(hostFd);
  close(guestFd);
}

// A reader that waits with poll until the socket or the session has bytes,
// as the guest's timed read does, gets every record: none stays inside the
// session while the socket looks empty.
TEST_F(TlsSessionTest, RecordsHeldInsideTheSessionAreSeenWithoutTheSocket) {
  const auto [hostFd, guestFd] = ConnectedPair();
  const TlsHost host(*key_);
  auto accepted = std::async(std::launch::async, [&, hostFd = hostFd] { return host.Accept(hostFd, InFiveSeconds()); });
  const std::unique_ptr<Transport> guest = ConnectSecurely(guestFd, key_->fingerprint, InFiveSeconds());
  const std::unique_ptr<Transport> served = accepted.get();

  std::string expected;
  for (int i = 0; i < 50; ++i) {
    const std::string record = "record " + std::to_string(i) + "\n";
    SendAll(*served, record);  // one record each
    expected += record;
  }
  usleep(100 * 1000);  // all of them in the guest's socket
  std::string received;
  char buffer[64 * 1024];
  const auto deadline = steady_clock::now() + std::chrono::seconds(2);
  while (received.size() < expected.size() && steady_clock::now() < deadline) {
    pollfd readable{guestFd, POLLIN, 0};
    if (!guest->HasPending() && poll(&readable, 1, 0) == 0) break;  // nothing visible: the reader would wait
    const ssize_t got = guest->Receive(buffer, sizeof buffer, true);
    if (got > 0) received.append(buffer, static_cast<size_t>(got));
  }
  EXPECT_EQ(received, expected);
  close(hostFd);
  close(guestFd);
}

TEST_F(TlsSessionTest, OtherKeyFailsInsideTheHandshake) {
  const auto [hostFd, guestFd] = ConnectedPair();
  const TlsHost host(*otherKey_);
  auto accepted = std::async(std::launch::async, [&, hostFd = hostFd]() -> std::string {
    try {
      host.Accept(hostFd, InFiveSeconds());
      return "accepted";
    } catch (const TlsError& error) {
      return error.what();
    }
  });
  EXPECT_THROW(ConnectSecurely(guestFd, key_->fingerprint, InFiveSeconds()), KeyMismatch);
  close(guestFd);
  // The host never completes a handshake, so no guest byte could follow.
  const std::string hostSaw = accepted.get();
  EXPECT_NE(hostSaw, "accepted");
  close(hostFd);
}

TEST_F(TlsSessionTest, MismatchSaysSoInShiftJis) {
  EXPECT_STREQ(KeyMismatch().what(),
               "\xcc\xbc\xb1\xc5\xbb\xdd\x82\xcc\x8c\xae\x82\xc6\xce\xbd\xc4\x82\xcc\x8c\xae\x82\xaa\x88\xe1\x82\xa2"
               "\x82\xdc\x82\xb7");
}

TEST_F(TlsSessionTest, HandshakeEndsAtItsDeadline) {
  const auto [hostFd, guestFd] = ConnectedPair();
  const TlsHost host(*key_);
  const auto started = steady_clock::now();
  // The guest never speaks.
  EXPECT_THROW(host.Accept(hostFd, steady_clock::now() + std::chrono::milliseconds(200)), TlsError);
  EXPECT_LT(steady_clock::now() - started, std::chrono::seconds(3));
  close(hostFd);
  close(guestFd);
}

}  // namespace
}  // namespace yoriba
