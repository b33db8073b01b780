// A room with TLS on: TLS guests and plain guests side by side on one port,
// the pinned key, the room that refuses plain guests, and the stop.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codec/base64.h"
#include "host/room_host.h"
#include "protocol/fixed_texts.h"
#include "support/bounded_wait.h"
#include "support/chat_lines.h"
#include "support/recorded_room.h"
#include "support/room_under_test.h"
#include "support/test_client.h"
#include "support/two_host_keys.h"
#include "tls/host_key.h"
#include "tls/tls_session.h"
#include "token/token.h"
#include "token/token_key.h"

namespace yoriba {
namespace {

using std::chrono::milliseconds;
using test::kWait;

// A guest that speaks TLS, as the program's own guest connection does.
test::TestClient::Tls Pinned(const std::string& fingerprint) { return {fingerprint}; }

class TlsRoomTest : public test::TwoHostKeysTest {
 protected:
  // A room on 127.0.0.1 with TLS on, its debug lines kept.
  std::unique_ptr<test::RecordedRoom> StartTlsRoom(bool refusePlain,
                                                   const RoomLimits& limits = RoomLimits().WithoutAddressLimits()) {
    auto room = std::make_unique<test::RecordedRoom>(limits);
    room->host.UseTls(key_, refusePlain);
    room->Start();
    return room;
  }
};

// Reads lines until one equals expected; false when none did in time.
bool ReadUntil(test::TestClient& guest, const std::string& expected) {
  while (const std::optional<std::string> line = guest.ReadLine()) {
    if (*line == expected) return true;
  }
  return false;
}

TEST_F(TlsRoomTest, TlsAndPlainGuestsGetTheSameLinesInTheSameOrder) {
  const std::unique_ptr<test::RecordedRoom> room = StartTlsRoom(false);
  const uint16_t port = room->host.BoundPort();

  test::TestClient plain(port);
  plain.SendLine("plain");
  // Logins on different connections may be taken in either order; the roster
  // below names them in the order they were taken.
  ASSERT_TRUE(ReadUntil(plain, test::Roster({"plain"})));
  test::TestClient secure(Pinned(key_->fingerprint), port);
  secure.SendLine("secure");
  // From the roster that lists both on, both see one stream.
  const std::string both = test::Roster({"plain", "secure"});
  ASSERT_TRUE(ReadUntil(plain, both));
  ASSERT_TRUE(ReadUntil(secure, both));
  // The host's list of guests tells which of them is encrypted.
  std::vector<std::pair<std::string, bool>> listed;
  for (const RoomHost::Guest& guest : room->host.Guests()) listed.emplace_back(guest.name, guest.encrypted);
  EXPECT_EQ(listed, (std::vector<std::pair<std::string, bool>>{{"plain", false}, {"secure", true}}));

  for (int i = 0; i < 20; ++i) {
    const std::string text = "line " + std::to_string(i);
    if (i % 2 == 0) {
      plain.SendLine(text);
    } else {
      secure.SendLine(text);
    }
  }
  std::vector<std::string> plainGot;
  std::vector<std::string> secureGot;
  for (int i = 0; i < 20; ++i) {
    const std::optional<std::string> fromPlain = plain.ReadLine();
    const std::optional<std::string> fromSecure = secure.ReadLine();
    ASSERT_TRUE(fromPlain && fromSecure) << i;
    plainGot.push_back(*fromPlain);
    secureGot.push_back(*fromSecure);
  }
  EXPECT_EQ(plainGot, secureGot);
  // Every line came, each guest's own in the order it sent them.
  std::vector<std::string> plainsOwn;
  std::vector<std::string> securesOwn;
  for (const std::string& line : plainGot) {
    for (int i = 0; i < 20; ++i) {
      const std::string text = "line " + std::to_string(i);
      if (line == test::Entry("plain", text)) plainsOwn.push_back(text);
      if (line == test::Entry("secure", text)) securesOwn.push_back(text);
    }
  }
  std::vector<std::string> plainsSent;
  std::vector<std::string> securesSent;
  for (int i = 0; i < 20; ++i) (i % 2 == 0 ? plainsSent : securesSent).push_back("line " + std::to_string(i));
  EXPECT_EQ(plainsOwn, plainsSent);
  EXPECT_EQ(securesOwn, securesSent);
}

TEST_F(TlsRoomTest, TheRightKeyJoinsAnOtherKeyNeverArrives) {
  const std::unique_ptr<test::RecordedRoom> room = StartTlsRoom(false);
  const uint16_t port = room->host.BoundPort();

  EXPECT_THROW(test::TestClient(Pinned(otherKey_->fingerprint), port), KeyMismatch);
  test::TestClient right(Pinned(key_->fingerprint), port);
  right.SendLine("right");
  ASSERT_TRUE(ReadUntil(right, test::Roster({"right"})));
  // Only the guest with the right key ever logged in.
  EXPECT_EQ(room->host.RosterNames(), std::vector<std::string>{"right"});
  for (const std::string& line : room->DebugLines()) {
    EXPECT_EQ(line.find("Logging In"), line.find("Logging In right")) << line;
  }
}

TEST_F(TlsRoomTest, AddressLinesNameThePlainTokenThenTheTlsOne) {
  struct Case {
    const char* name;
    bool refusePlain;
  };
  for (const Case c : {Case{"plain taken", false}, Case{"plain refused", true}}) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<test::RecordedRoom> room = StartTlsRoom(c.refusePlain);
    const int32_t port = room->host.ListenPort();
    std::vector<std::string> addressLines;
    for (const std::string& line : room->DebugLines()) {
      if (line.find(" Address:") != std::string::npos) addressLines.push_back(line.substr(line.find(" Address:") + 1));
    }
    std::vector<std::string> expected;
    if (!c.refusePlain) expected.push_back("Address:" + MakeToken("127.0.0.1", port, kDefaultTokenKey));
    expected.push_back("Address:" + MakeSecureToken("127.0.0.1", port, key_->fingerprint, kDefaultTokenKey));
    EXPECT_EQ(addressLines, expected);
    EXPECT_EQ(room->host.RoomToken("127.0.0.1", kDefaultTokenKey), expected.back().substr(8));
  }
}

TEST_F(TlsRoomTest, RefusingPlainGuestsTellsThemAndTakesTlsGuests) {
  const std::unique_ptr<test::RecordedRoom> room = StartTlsRoom(true);
  const uint16_t port = room->host.BoundPort();

  test::TestClient plain(port);
  plain.SendLine("plain");
  EXPECT_EQ(plain.ReadLine(), test::Entry(kHostVoice, kEncryptionRequired));
  EXPECT_TRUE(plain.WaitClosed());

  test::TestClient secure(Pinned(key_->fingerprint), port);
  secure.SendLine("secure");
  ASSERT_TRUE(ReadUntil(secure, test::Roster({"secure"})));
  EXPECT_EQ(room->host.RosterNames(), std::vector<std::string>{"secure"});
}

// Held for its first byte, it has not met the room yet, but the operator
// still reads why it was ended.
TEST_F(TlsRoomTest, AConnectionSilentPastTheLoginTimeBeforeItsFirstByteIsEndedAndReported) {
  RoomLimits limits = RoomLimits().WithoutAddressLimits();
  limits.loginTimeout = milliseconds(500);
  const std::unique_ptr<test::RecordedRoom> room = StartTlsRoom(false, limits);
  const std::unique_ptr<test::TestClient> silent = room->Connect("127.0.0.2");
  EXPECT_TRUE(silent->WaitClosed());
  EXPECT_TRUE(room->WaitForDebugLine("Ended: no nickname within the login time from 127.0.0.2"));
}

TEST_F(TlsRoomTest, StopEndsTlsGuestsInTime) {
  const std::unique_ptr<test::RecordedRoom> room = StartTlsRoom(false);
  const uint16_t port = room->host.BoundPort();
  std::vector<std::unique_ptr<test::TestClient>> guests;
  for (int i = 0; i < 5; ++i) {
    guests.push_back(std::make_unique<test::TestClient>(Pinned(key_->fingerprint), port));
    guests.back()->SendLine("g" + std::to_string(i));
  }
  // One more that connected and never spoke: held for its first byte.
  test::TestClient silent(port);
  ASSERT_TRUE(test::WaitUntil([&] { return test::LoggedIn(room->host) == 5; }));

  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(room->host.StopHosting());
  EXPECT_LT(std::chrono::steady_clock::now() - started, milliseconds(1000));
  EXPECT_FALSE(room->host.Active());
  EXPECT_TRUE(silent.WaitClosed());
}

TEST_F(TlsRoomTest, ATlsGuestThatStopsReadingIsEndedAndTheOthersGetEveryLine) {
  RoomLimits limits = RoomLimits().WithoutAddressLimits();
  limits.stallLimit = milliseconds(500);
  const std::unique_ptr<test::RecordedRoom> room = StartTlsRoom(false, limits);
  const uint16_t port = room->host.BoundPort();

  test::TestClient stuck(Pinned(key_->fingerprint), port);
  stuck.SendLine("stuck");
  ASSERT_TRUE(ReadUntil(stuck, test::Roster({"stuck"})));
  test::TestClient reader(Pinned(key_->fingerprint), port);
  reader.SendLine("reader");
  ASSERT_TRUE(ReadUntil(reader, test::Roster({"stuck", "reader"})));

  // From now on the stuck guest reads nothing, and its buffers fill; the
  // reader takes each line back before it sends the next.
  const std::string padding(8000, 'x');
  for (int i = 0; i < 400; ++i) {
    reader.SendLine(std::to_string(i) + padding);
    ASSERT_TRUE(ReadUntil(reader, test::Entry("reader", std::to_string(i) + padding))) << i;
  }
  ASSERT_TRUE(test::WaitUntil([&] { return room->host.RosterNames() == std::vector<std::string>{"reader"}; }));
  bool ended = false;
  for (const std::string& line : room->DebugLines()) ended = ended || line.find(" Ended: ") != std::string::npos;
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace yoriba
