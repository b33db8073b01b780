/*
 * Checks Encrypt and Decrypt against shifts worked out by hand and against PassByPass, a slow
 * model that follows the definition step by step. For a key of n bytes, n at least 3, the byte at
 * index d moves by n times key[d % (n - 1)] modulo 256, down in Encrypt and up in Decrypt. Two
 * kinds of byte stay as they are: those where d % (n - 1) is n - 2, and the last two of the data.
 */
#include "codec/crypt.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>

namespace yoriba {
namespace {

using namespace std::string_literals;

// The transform as first described: n identical passes, each walking a key
// position that cycles through 0 .. n - 2 while stepping over the data.
std::string PassByPass(const std::string& key, const std::string& data, bool raise) {
  std::string result = data;
  const size_t n = key.size();
  const size_t m = data.size();
  // In these cases no byte changes: a two-byte key has a cycle of one position, which is the
  // skipped one. Leaving early also keeps n - 1 and m - 2 from wrapping below zero. Keys of one
  // byte must not be passed, as k would never return to 0.
  if (n == 0 || n == 2 || m < 3) return result;
  for (size_t pass = 0; pass < n; ++pass) {
    size_t k = 0;
    for (size_t s = 0; s <= m - 2; ++s) {
      // Step s works on byte s - 1 with key byte k - 1, and k = 0 skips its byte. For n = 16, k is
      // 0 again at s = 15 and 30, which leaves bytes 14 and 29.
      if (s >= 1 && k >= 1) {
        const auto byte = static_cast<unsigned char>(result[s - 1]);
        const auto keyByte = static_cast<unsigned char>(key[k - 1]);
        // The cast keeps the low eight bits, so adding undoes subtracting even across 0 and 255.
        result[s - 1] = static_cast<char>(raise ? byte + keyByte : byte - keyByte);
      }
      if (++k == n - 1) k = 0;
    }
  }
  return result;
}

std::string RandomBytes(std::mt19937& random, size_t size) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::string data(size, '\0');
  for (char& c : data) c = static_cast<char>(byte(random));
  return data;
}

unsigned char At(const std::string& s, size_t i) { return static_cast<unsigned char>(s[i]); }

TEST(CryptTest, EmptyDataGivesEmptyData) {
  for (const std::string& key : {""s, "ab"s, "abc"s, "0123456789abcdef"s}) {
    EXPECT_EQ(Encrypt(key, ""), "");
    EXPECT_EQ(Decrypt(key, ""), "");
  }
}

TEST(CryptTest, OneAndTwoByteDataUnchanged) {
  for (const std::string& key : {""s, "ab"s, "\xFF\xFF\xFF"s, "0123456789abcdef"s}) {
    for (const std::string& data : {"\x01"s, "\xFE\x7F"s, "\0\0"s}) {
      EXPECT_EQ(Encrypt(key, data), data);
      EXPECT_EQ(Decrypt(key, data), data);
    }
  }
}

TEST(CryptTest, EmptyAndTwoByteKeysLeaveDataUnchanged) {
  const std::string data = "192.168.0.1:65535";
  for (const std::string& key : {""s, "\x81\x94"s, "\xFF\x01"s}) {
    EXPECT_EQ(Encrypt(key, data), data);
    EXPECT_EQ(Decrypt(key, data), data);
  }
}

TEST(CryptTest, OneByteKeyIsRefused) {
  EXPECT_THROW(Encrypt("k", "data"), std::invalid_argument);
  EXPECT_THROW(Decrypt("k", "data"), std::invalid_argument);
  // The key is refused even when there is no data to work on.
  EXPECT_THROW(Encrypt("k", ""), std::invalid_argument);
}

TEST(CryptTest, ThreeByteKeyShiftsEvenIndexesBelowTheLastTwoByThreeTimesFirstKeyByte) {
  const std::string data = "\x00\x10\x20\x30\x40\x50\x60\x70\x80"s;  // m = 9
  for (const std::string& key : {"\x05\x00\x00"s, "\x05\xAA\xBB"s}) {
    const std::string encrypted = Encrypt(key, data);
    for (size_t d = 0; d < data.size(); ++d) {
      const bool changes = d % 2 == 0 && d < data.size() - 2;
      // Three passes of 5 make 15, so byte 0 goes from 0x00 to 0xF1. Index 8 is even but one of
      // the last two, and stays.
      const auto expected = static_cast<unsigned char>(At(data, d) - (changes ? 15 : 0));
      EXPECT_EQ(At(encrypted, d), expected) << "index " << d;
    }
  }
}

TEST(CryptTest, SixteenByteKeyOverSixteenBytesShiftsByteDBySixteenTimesKeyD) {
  std::string key;
  for (int i = 0; i < 16; ++i) key += static_cast<char>(0x11 * i + 3);
  const std::string data(16, '\x80');
  const std::string encrypted = Encrypt(key, data);
  const std::string decrypted = Decrypt(key, data);
  for (size_t d = 0; d < 16; ++d) {
    // Sixteen times a key byte, modulo 256, depends only on its low four bits. Key byte 0 is 3, so
    // the amount is 48 and 0x80 becomes 0x50 or 0xB0.
    const unsigned amount = d <= 13 ? (16u * At(key, d)) % 256 : 0;
    EXPECT_EQ(At(encrypted, d), (0x80 - amount) % 256) << "index " << d;
    EXPECT_EQ(At(decrypted, d), (0x80 + amount) % 256) << "index " << d;
  }
}

TEST(CryptTest, KeyBytesWithLowNibbleZeroShiftByNothing) {
  const std::string key = "\x10\x20\xF0\x00\x10\x20\xF0\x00\x10\x20\xF0\x00\x10\x20\xF0\x00"s;
  const std::string data = "abcdefghijklmnop";
  EXPECT_EQ(Encrypt(key, data), data);
}

TEST(CryptTest, SixteenByteKeyLeavesEveryFifteenthByteAndTheLastTwo) {
  const std::string key = "\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01"s;
  const std::string data(40, '\x20');
  const std::string encrypted = Encrypt(key, data);
  for (size_t d = 0; d < 40; ++d) {
    const bool unchanged = d == 14 || d == 29 || d >= 38;
    EXPECT_EQ(At(encrypted, d), unchanged ? 0x20 : 0x10) << "index " << d;
  }
}

TEST(CryptTest, LastTwoKeyBytesPlayNoPart) {
  const std::string data = "some address:12345";
  EXPECT_EQ(Encrypt("0123456789abcdXY", data), Encrypt("0123456789abcd\x81\x94", data));
  // The last key byte in use, at index 13, changes from d (0x64) to Z (0x5A). The low four bits
  // must differ for this to show; t (0x74) would encrypt like d.
  EXPECT_NE(Encrypt("0123456789abcdXY", data), Encrypt("0123456789abcZXY", data));
}

TEST(CryptTest, CallersDataIsNotModified) {
  const std::string original = "10.0.0.1:23";
  std::string data = original;
  const std::string encrypted = Encrypt("0123456789abcdef", data);
  EXPECT_EQ(data, original);
  EXPECT_NE(encrypted, original);
  Decrypt("0123456789abcdef", encrypted);
  EXPECT_EQ(data, original);
}

TEST(CryptTest, EveryByteValueAtEveryPositionRoundTrips) {
  // Key lengths 16, 3 and 5 give cycles of 15, 2 and 4, all shorter than the 20 bytes of data, so
  // each key is started again.
  const std::string keys[] = {"\x8c\x8e\x8c\xf5\xb6\xc6\xb8\x81\x96\x5b\x6f\x5f\x6f\x5d\x81\x94"s,
                              "\xFF\xFE\xFD"s, "\x7F\x80\x81\x01\x00"s};
  for (const std::string& key : keys) {
    for (int value = 0; value < 256; ++value) {
      const std::string data(20, static_cast<char>(value));
      EXPECT_EQ(Decrypt(key, Encrypt(key, data)), data) << value;
      EXPECT_EQ(Encrypt(key, Decrypt(key, data)), data) << value;
    }
  }
}

TEST(CryptTest, MatchesThePassByPassDefinitionForRandomKeysAndData) {
  std::mt19937 random(4242);
  std::uniform_int_distribution<size_t> keyLength(2, 24);
  std::uniform_int_distribution<size_t> dataLength(0, 60);
  for (int round = 0; round < 3000; ++round) {
    // Every fiftieth round takes the empty key, as keyLength starts at 2.
    const size_t n = round % 50 == 0 ? 0 : keyLength(random);
    const std::string key = RandomBytes(random, n);
    const std::string data = RandomBytes(random, dataLength(random));
    ASSERT_EQ(Encrypt(key, data), PassByPass(key, data, false))
        << "key " << testing::PrintToString(key) << " data " << testing::PrintToString(data);
    ASSERT_EQ(Decrypt(key, data), PassByPass(key, data, true))
        << "key " << testing::PrintToString(key) << " data " << testing::PrintToString(data);
  }
}

}  // namespace
}  // namespace yoriba
