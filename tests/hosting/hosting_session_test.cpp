/*
 * Runs hosting sessions against a recorded room and compares the address, the token and the room's
 * debug lines with tokens built separately from the port the room really listens on. The fixture
 * gives each test a temporary folder for the key file and a room that outlives the sessions made
 * in the test body.
 */
#include "hosting/hosting_session.h"

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/chat_lines.h"
#include "support/recorded_room.h"
#include "tls/host_key.h"
#include "token/token.h"
#include "token/token_key.h"

namespace yoriba {
namespace {

using test::kNow;

const std::string kTokenKey(kDefaultTokenKey);

class HostingSessionTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's final name over the X's, so this has to be a writable array, not
    // a pointer to a literal.
    char pattern[] = "/tmp/yoriba-hosting-XXXXXX";
    directory_ = mkdtemp(pattern);
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::string KeyFile() const { return directory_ + "/host-key.pem"; }
  std::string AddressLine(const std::string& token) const { return kNow + " Address:" + token; }

  std::string directory_;
  test::RecordedRoom room;
};

TEST_F(HostingSessionTest, ATypedAddressNamesThePlainTokenAndTheStopEndsTheRoom) {
  HostingSession session(room.host, {.port = 0, .address = "192.0.2.7"}, kTokenKey, nullptr);
  ASSERT_TRUE(room.host.Active());
  // Port 0 leaves the choice to the system, so the expected token needs the port read back once
  // the room is active.
  const int32_t port = room.host.ListenPort();
  EXPECT_EQ(session.Address(), "192.0.2.7");
  EXPECT_EQ(session.RoomToken(), MakeToken("192.0.2.7", port, kTokenKey));
  EXPECT_EQ(room.DebugLines().back(), AddressLine(session.RoomToken()));

  EXPECT_TRUE(session.Stop());
  EXPECT_FALSE(room.host.Active());
}

TEST_F(HostingSessionTest, ATlsRoomMakesItsKeyOnceAndPinsItInTheToken) {
  std::string fingerprint;
  {
    HostingSession session(room.host, {.port = 0, .address = "192.0.2.7", .tlsKeyFile = KeyFile(), .refusePlain = true},
                           kTokenKey, nullptr);
    // The session has already made the key file, so this loads that same key; its fingerprint then
    // serves for the token and for the second session.
    fingerprint = LoadOrMakeHostKey(KeyFile()).fingerprint;
    EXPECT_EQ(session.RoomToken(),
              MakeSecureToken("192.0.2.7", room.host.ListenPort(), fingerprint, kTokenKey));
    // Plain guests are refused: the plain token is not published.
    EXPECT_EQ(room.DebugLines().back(), AddressLine(session.RoomToken()));
    EXPECT_EQ(room.DebugLinesWith("Address:" + MakeToken("192.0.2.7", room.host.ListenPort(), kTokenKey)), 0u);
    EXPECT_TRUE(session.Stop());
  }
  // The room can be hosted again because the first session was stopped. With no address typed,
  // Address() is empty, while the key file yields the same fingerprint.
  HostingSession again(room.host, {.port = 0, .tlsKeyFile = KeyFile()}, kTokenKey, nullptr);
  EXPECT_EQ(room.host.TlsFingerprint(), fingerprint);
  EXPECT_EQ(again.Address(), "");
}

TEST_F(HostingSessionTest, APortInUseThrowsAndLeavesNothingRunning) {
  const int taken = socket(AF_INET6, SOCK_STREAM, 0);
  ASSERT_GE(taken, 0);
  // The zeroed port lets the system pick a free one; getsockname below fills it in, in network
  // byte order, hence the ntohs.
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(taken, 1), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length), 0);

  EXPECT_ANY_THROW(HostingSession(room.host, {.port = ntohs(address.sin6_port), .openRouterPort = true},
                                  kTokenKey, nullptr));
  EXPECT_FALSE(room.host.Active());
  close(taken);
}

}  // namespace
}  // namespace yoriba
