#include "net/address_limits.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace yoriba {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Admission = AddressLimits::Admission;
using Clock = AddressLimits::Clock;

const PeerAddress kOne = PeerAddress::Ipv4(0x7F000001);
const PeerAddress kTwo = PeerAddress::Ipv4(0x7F000002);
const Clock::time_point kStart = Clock::time_point() + std::chrono::hours(1);

AddressLimits Limits(int maxConnections, int connectsPerMinute) {
  AddressLimits limits;
  AddressLimits::Settings settings;
  settings.maxConnections = maxConnections;
  settings.connectsPerMinute = connectsPerMinute;
  settings.linesPerSecond = 20;
  settings.lineBurst = 100;
  limits.SetSettings(settings);
  return limits;
}

TEST(PeerAddressTest, IsWrittenDottedAndComparesByValue) {
  EXPECT_EQ(kOne.Text(), "127.0.0.1");
  EXPECT_EQ(PeerAddress::Ipv4(0xC0A80A01).Text(), "192.168.10.1");
  EXPECT_EQ(kOne, PeerAddress::Ipv4(0x7F000001));
  EXPECT_NE(kOne, kTwo);
}

TEST(AddressLimitsTest, ConnectionsAtOnceAreCountedPerAddress) {
  AddressLimits limits = Limits(2, 0);
  EXPECT_EQ(limits.Admit(kOne, kStart).admission, Admission::kAdmitted);
  EXPECT_EQ(limits.Admit(kOne, kStart).admission, Admission::kAdmitted);
  const AddressLimits::Decision third = limits.Admit(kOne, kStart);
  EXPECT_EQ(third.admission, Admission::kTooManyConnections);
  EXPECT_EQ(third.pace, nullptr);
  EXPECT_EQ(limits.Admit(kTwo, kStart).admission, Admission::kAdmitted);  // another address
  limits.Leave(kOne, kStart);
  EXPECT_EQ(limits.Admit(kOne, kStart).admission, Admission::kAdmitted);  // room again
}

TEST(AddressLimitsTest, ConnectRateAllowsABurstOfTenThenItsRate) {
  AddressLimits limits = Limits(0, 30);  // one per 2 s after the burst
  for (int i = 0; i < AddressLimits::kConnectBurst; ++i) {
    ASSERT_EQ(limits.Admit(kOne, kStart).admission, Admission::kAdmitted) << i;
    limits.Leave(kOne, kStart);
  }
  EXPECT_EQ(limits.Admit(kOne, kStart).admission, Admission::kConnectingTooFast);
  EXPECT_EQ(limits.Admit(kOne, kStart + milliseconds(1900)).admission, Admission::kConnectingTooFast);
  EXPECT_EQ(limits.Admit(kOne, kStart + milliseconds(2000)).admission, Admission::kAdmitted);
  EXPECT_EQ(limits.Admit(kTwo, kStart).admission, Admission::kAdmitted);
}

// Closing every connection and coming back never refills the allowance:
// the address is remembered until its allowance has grown back by itself.
TEST(AddressLimitsTest, AnAddressIsRememberedUntilItsAllowanceHasGrownBack) {
  AddressLimits limits = Limits(0, 30);
  for (int i = 0; i < AddressLimits::kConnectBurst; ++i) {
    limits.Admit(kOne, kStart);
    limits.Leave(kOne, kStart);
  }
  limits.Leave(kOne, kStart + seconds(5));  // a sweep long after the last close
  EXPECT_EQ(limits.Remembered(), 1u);
  EXPECT_EQ(limits.Admit(kOne, kStart + seconds(5)).admission, Admission::kAdmitted);  // 2 grew back
  EXPECT_EQ(limits.Admit(kOne, kStart + seconds(5)).admission, Admission::kAdmitted);
  EXPECT_EQ(limits.Admit(kOne, kStart + seconds(5)).admission, Admission::kConnectingTooFast);
  limits.Leave(kOne, kStart + seconds(5));
  limits.Leave(kOne, kStart + seconds(5));
  // Ten allowances take 20 s to grow back; the refusal report a minute.
  limits.Leave(kOne, kStart + seconds(30));
  EXPECT_EQ(limits.Remembered(), 1u);
  limits.Leave(kOne, kStart + seconds(66));
  EXPECT_EQ(limits.Remembered(), 0u);
}

TEST(AddressLimitsTest, RefusalsAreReportedAtMostOnceAMinutePerAddress) {
  AddressLimits limits = Limits(1, 0);
  limits.Admit(kOne, kStart);
  limits.Admit(kTwo, kStart);
  std::vector<bool> reported;
  for (const int at : {0, 1, 59, 60, 61}) reported.push_back(limits.Admit(kOne, kStart + seconds(at)).report);
  EXPECT_EQ(reported, (std::vector<bool>{true, false, false, true, false}));
  EXPECT_TRUE(limits.Admit(kTwo, kStart + seconds(1)).report);
}

// Every connection of one address draws on one input allowance, so a
// second connection adds nothing to what the first could send, and a new
// one starts with what is left.
TEST(AddressLimitsTest, TheConnectionsOfOneAddressShareOneInputPace) {
  AddressLimits limits = Limits(0, 0);
  const auto first = limits.Admit(kOne, kStart).pace;
  const auto second = limits.Admit(kOne, kStart).pace;
  const auto other = limits.Admit(kTwo, kStart).pace;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_NE(first, other);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(first->Take(kStart, 10), Clock::duration::zero()) << i;
  EXPECT_GT(second->Take(kStart, 10), Clock::duration::zero());
  EXPECT_EQ(other->Take(kStart, 10), Clock::duration::zero());
  limits.Leave(kOne, kStart);
  limits.Leave(kOne, kStart);
  EXPECT_GT(limits.Admit(kOne, kStart).pace->Take(kStart, 10), Clock::duration::zero());
}

TEST(InputPaceTest, BytesArePacedAsWellAsLines) {
  struct Case {
    const char* name;
    size_t lineBytes;
    int linesTakenAtOnce;  // before the first wait
  };
  // 1000 lines/s, burst 100; 10,000 bytes/s, burst 4,000.
  const Case cases[] = {
      {"short lines meet the line burst", 10, 100},
      {"long lines meet the byte burst", 1000, 4},
      {"a line longer than the burst still goes alone", 10000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputPace pace(1000, 100, 10000, 4000);
    int taken = 0;
    while (taken < 1000 && pace.Take(kStart, c.lineBytes) == Clock::duration::zero()) ++taken;
    EXPECT_EQ(taken, c.linesTakenAtOnce);
  }
  InputPace none(0, 1, 0, 1);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(none.Take(kStart, 16384), Clock::duration::zero());
}

TEST(InputPaceTest, AWaitForBytesChargesNoLine) {
  InputPace pace(1, 2, 100, 100);  // two lines at once, then one a second; 100 bytes at once
  EXPECT_EQ(pace.Take(kStart, 100), Clock::duration::zero());
  EXPECT_GT(pace.Take(kStart, 100), Clock::duration::zero());  // the bytes are out, not the lines
  // One byte has grown back; had the refused line been charged, no line
  // would be there before a second has passed.
  EXPECT_EQ(pace.Take(kStart + milliseconds(10), 1), Clock::duration::zero());
}

TEST(InputPaceTest, BytesThatAreNoLineTakeOnlyTheByteAllowance) {
  InputPace pace(1, 1, 1000, 1000);  // one line, then one a second; 1,000 bytes at once
  EXPECT_EQ(pace.Take(kStart, 10), Clock::duration::zero());
  // The line allowance is used up: overhead still passes, and waits only
  // for bytes.
  EXPECT_EQ(pace.Take(kStart, 500, 0), Clock::duration::zero());
  EXPECT_EQ(pace.Take(kStart, 490, 0), Clock::duration::zero());
  EXPECT_GT(pace.Take(kStart, 1, 0), Clock::duration::zero());
  EXPECT_LE(pace.Take(kStart, 1, 0), milliseconds(1)) << "one byte's wait, not a line's";
}

}  // namespace
}  // namespace yoriba

namespace yoriba {
namespace {

// The lines taken at one moment from each of count addresses that all
// speak, each asking for as many as it can get.
std::vector<int> LinesTakenAtOnce(const std::shared_ptr<RoomInput>& room, int count) {
  std::vector<std::unique_ptr<InputPace>> paces;
  for (int i = 0; i < count; ++i) paces.push_back(std::make_unique<InputPace>(20, 100, 0, 1, room));
  // Each asks once first, so that all are known to speak.
  for (const auto& pace : paces) pace->Take(kStart - seconds(1), 0);
  std::vector<int> taken;
  for (const auto& pace : paces) {
    int lines = 0;
    while (lines < 1000 && pace->Take(kStart, 10) == Clock::duration::zero()) ++lines;
    taken.push_back(lines);
  }
  return taken;
}

TEST(RoomInputTest, EachSpeakingAddressGetsAnEqualPartOfTheRoomsBurst) {
  struct Case {
    const char* name;
    int addresses;
    int each;  // lines each may take at once
  };
  // The room takes 400 lines at once; each address 100 of its own.
  const Case cases[] = {
      {"alone, its own burst binds", 1, 100},
      {"four, still their own", 4, 100},
      {"eight share the room's", 8, 50},
      {"forty", 40, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto room = std::make_shared<RoomInput>(RoomInput::Settings{100, 400, 0, 1, 0});
    const std::vector<int> taken = LinesTakenAtOnce(room, c.addresses);
    for (const int lines : taken) EXPECT_NEAR(lines, c.each, 1);
  }
}

TEST(RoomInputTest, AnAddressWithoutAPaceOfItsOwnIsNotHeldToTheRoomsBudget) {
  const auto room = std::make_shared<RoomInput>(RoomInput::Settings{1, 1, 1, 1, 0});
  InputPace unpaced(0, 1, 0, 1, room);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(unpaced.Take(kStart, 16384), Clock::duration::zero()) << i;
}

TEST(RoomInputTest, NothingIsTakenWhileTheWritersAreBehind) {
  const auto room = std::make_shared<RoomInput>(RoomInput::Settings{0, 1, 0, 1, 1000});
  uint64_t behind = 1001;
  room->SetWritersBehind([&behind] { return behind; });
  InputPace pace(0, 1, 0, 1, room);
  EXPECT_EQ(pace.Take(kStart, 10), RoomInput::kBehindLook);
  // Looked at again once kBehindLook has passed.
  behind = 1000;
  EXPECT_EQ(pace.Take(kStart + milliseconds(1), 10), RoomInput::kBehindLook);
  EXPECT_EQ(pace.Take(kStart + RoomInput::kBehindLook, 10), Clock::duration::zero());
}

}  // namespace
}  // namespace yoriba
