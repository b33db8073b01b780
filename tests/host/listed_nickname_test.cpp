// What the others see of a guest's nickname: the same one-line name in its
// arrival, in the roster, as the sender of its chat entries, in its
// departure and in the host's debug line, whatever the nickname line held.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/room_host.h"
#include "protocol/fixed_texts.h"
#include "support/bounded_wait.h"
#include "support/chat_lines.h"
#include "support/recorded_room.h"
#include "support/test_client.h"

namespace yoriba {
namespace {

using namespace std::string_literals;
using namespace test;

const std::string kTaro = "\x91\xbe\x98\x59";  // 太郎
const std::string kA = "\x82\xa0";             // あ
const std::string kKa = "\xb6";                // ｶ (half-width)
const std::string kNoName(kDefaultNickname);   // 名無しさん

std::string Times(const std::string& piece, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += piece;
  return text;
}

struct Case {
  const char* name;
  std::string nickname;  // as the guest sends it
  std::string listed;    // as every guest sees it
};

// An empty nickname line never logs in: an empty text ends the connection.
const Case kCases[] = {
    {"Ordinary Japanese name", kTaro, kTaro},
    {"Line feeds inside", "Mallory\nAdmin\n" + kTaro, "Mallory Admin " + kTaro},
    {"CR LF inside", "Al\r\nice", "Al  ice"},
    {"Tab inside", "Al\tice", "Al ice"},
    {"Other control bytes inside", "A"s + std::string("\x00\x07\x1b\x1f", 4) + "B", "A    B"},
    {"Control bytes at the ends", "\r\n\x01\tBob\x1f\t\r\n", "Bob"},
    {"LF at the end", "Carol\n", "Carol"},
    {"64 ASCII bytes", std::string(64, 'a'), std::string(64, 'a')},
    {"65 ASCII bytes", std::string(65, 'b'), std::string(64, 'b')},
    {"100 ASCII bytes", std::string(100, 'c'), std::string(64, 'c')},
    {"64 half-width kana", Times(kKa, 64), Times(kKa, 64)},
    {"65 half-width kana", Times(kKa, 65), Times(kKa, 64)},
    {"100 half-width kana", Times(kKa, 100), Times(kKa, 64)},
    {"64 bytes of full-width", Times(kA, 32), Times(kA, 32)},
    {"65 bytes of full-width after one ASCII", "d" + Times(kA, 32), "d" + Times(kA, 31)},
    {"100 bytes of full-width", Times(kA, 50), Times(kA, 32)},
    {"The host voice", std::string(kHostVoice), kNoName},
    {"The host voice between blanks", " " + std::string(kHostVoice) + " ", kNoName},
    {"The placeholder", "Logging In", kNoName},
    {"The host voice and a full-width blank", std::string(kHostVoice) + "\x81\x40", kNoName},
    {"The placeholder with a full-width blank", "Logging\x81\x40In", kNoName},
    {"Full-width blanks at the ends", "\x81\x40" + kTaro + "\x81\x40", kTaro},
    {"Blanks only", "   ", kNoName},
    {"Control bytes only", "\r\n", kNoName},
    {"The host voice with a tag reference inside", "\x90\x5f&#917760;\x82\xcc\x90\xba", kNoName},
    {"The host voice written as references", "&#31070;&#12398;&#22768;", kNoName},
    {"A variation selector reference", "Bob&#65024;", "Bob"},
};

class ListedNicknameTest : public testing::Test, protected RecordedRoom {
 protected:
  ListedNicknameTest() : RecordedRoom(RoomLimits().WithoutAddressLimits()) { Start(); }
};

TEST_F(ListedNicknameTest, EveryoneSeesTheSameOneLineNameOfAtMost64Bytes) {
  TestClient observer(host.BoundPort());
  observer.SendLine("Observer");
  ASSERT_EQ(observer.ReadLine(), Greeting());
  ASSERT_EQ(observer.ReadLine(), Arrival("Observer"));
  ASSERT_EQ(observer.ReadLine(), "@CLIENTS:Observer");

  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TestClient guest(host.BoundPort());
    ASSERT_EQ(guest.ReadLine(), Greeting());
    guest.SendLine(c.nickname);
    for (TestClient* reader : {&observer, &guest}) {
      EXPECT_EQ(reader->ReadLine(), Arrival(c.listed));
      EXPECT_EQ(reader->ReadLine(), "@CLIENTS:Observer\n" + c.listed);
    }
    EXPECT_EQ(host.RosterNames(), (std::vector<std::string>{"Observer", c.listed}));
    EXPECT_TRUE(WaitForLastDebugLine(kNow + " Logging In " + c.listed));

    guest.SendLine("hello");
    for (TestClient* reader : {&observer, &guest}) EXPECT_EQ(reader->ReadLine(), Entry(c.listed, "hello"));

    guest.Close();
    EXPECT_EQ(observer.ReadLine(), Departure(c.listed));
    EXPECT_EQ(observer.ReadLine(), "@CLIENTS:Observer");
  }
}

// Two guests are never listed under one name, and a name that comes free
// is given again; nor under two names that look alike. The debug line shows a name's delete byte escaped.
TEST_F(ListedNicknameTest, ANameAlreadyListedIsNumbered) {
  std::vector<std::unique_ptr<TestClient>> guests;
  std::vector<std::string> roster;
  const auto logIn = [&](const std::string& nickname, const std::string& listed) {
    guests.push_back(std::make_unique<TestClient>(host.BoundPort()));
    guests.back()->SendLine(nickname);
    roster.push_back(listed);
    std::optional<std::string> line;
    do {
      line = guests.back()->ReadLine();
    } while (line && *line != Roster(roster));
    EXPECT_TRUE(line) << listed;
  };
  logIn("Taro", "Taro");
  logIn("Taro", "Taro (2)");
  logIn(" Taro\r\n", "Taro (3)");
  logIn("Taro (2)", "Taro (2) (2)");
  logIn(std::string(64, 'T'), std::string(64, 'T'));
  logIn(std::string(70, 'T'), std::string(60, 'T') + " (2)");
  logIn("Del\x7f", "Del\x7f");
  EXPECT_TRUE(WaitForLastDebugLine(kNow + " Logging In Del\\x7f"));
  // Names that look alike are one name.
  logIn("observer", "observer");
  logIn("observer&#65024;", "observer (2)");
  logIn("\x82\x8f\x82\x82\x82\x93\x82\x85\x82\x92\x82\x96\x82\x85\x82\x92",  // ｏｂｓｅｒｖｅｒ
        "\x82\x8f\x82\x82\x82\x93\x82\x85\x82\x92\x82\x96\x82\x85\x82\x92 (3)");
  EXPECT_EQ(host.RosterNames(), roster);

  guests[1]->Close();  // "Taro (2)" leaves, and the name is free again
  roster.erase(roster.begin() + 1);
  ASSERT_TRUE(WaitUntil([&] { return host.RosterNames() == roster; }));
  logIn("Taro", "Taro (2)");
}

}  // namespace
}  // namespace yoriba
