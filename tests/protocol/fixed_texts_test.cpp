/*
 * Holds the fixed texts to exact bytes, to their UTF-8 reading through Cp932ToUtf8, or to both.
 * Byte counts stand next to many readings: in CP932 a full-width character takes two bytes and a
 * half-width kana one, so the size changes when one form replaces the other. Some texts share
 * pieces, such as the face in the greeting's first line and at the end of the refusals, and those
 * pieces are compared by offset.
 */
#include "protocol/fixed_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/cp932.h"

namespace yoriba {
namespace {

// Takes int because a byte above 0x7F in braces would be a narrowing error where char is signed.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (const int value : values) bytes += static_cast<char>(value);
  return bytes;
}

std::string Repeat(const std::string& piece, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += piece;
  return result;
}

TEST(FixedTextsTest, HostVoice) {
  EXPECT_EQ(kHostVoice, Bytes({0x90, 0x5F, 0x82, 0xCC, 0x90, 0xBA}));
  EXPECT_EQ(Cp932ToUtf8(kHostVoice), "神の声");
}

TEST(FixedTextsTest, PlaceholderName) {
  EXPECT_EQ(kLoggingIn, "Logging In");
  EXPECT_EQ(kLoggingIn.size(), 10u);
}

TEST(FixedTextsTest, ArrivalSuffixByteByByte) {
  const std::string heavyHorizontal = Bytes({0x84, 0xAA});
  const std::string expected = " " + Bytes({0xB7, 0xC0}) + Repeat(heavyHorizontal, 4) + "(" +
                               Bytes({0xDF, 0x81, 0xCD, 0xDF}) + ")" +
                               Repeat(heavyHorizontal, 4) + " !!!!!";
  // 1 blank, 2 bytes of half-width kana, 8 of line, 6 for the bracketed face, 8 of line and 6 for
  // the blank and exclamation marks make 31.
  EXPECT_EQ(kArrivalSuffix.size(), 31u);
  EXPECT_EQ(kArrivalSuffix, expected);
  EXPECT_EQ(Cp932ToUtf8(kArrivalSuffix), " ｷﾀ━━━━(ﾟ∀ﾟ)━━━━ !!!!!");
}

TEST(FixedTextsTest, DepartureSuffixCharacterByCharacter) {
  // The blank, ⊂ and three 二 fill bytes 0 to 8, so the bracketed face starts at 9 and its six
  // two-byte characters take 12.
  EXPECT_EQ(kDepartureSuffix.size(), 29u);
  EXPECT_EQ(Cp932ToUtf8(kDepartureSuffix), " ⊂二二二（　＾ω＾）二⊃ﾌﾞｰﾝ");
  // The bytes given for the full-width brackets, blank, carets and omega.
  EXPECT_EQ(kDepartureSuffix.substr(9, 12),
            Bytes({0x81, 0x69, 0x81, 0x40, 0x81, 0x4F, 0x83, 0xD6, 0x81, 0x4F, 0x81, 0x6A}));
  EXPECT_EQ(kDepartureSuffix.substr(0, 1), " ");
}

TEST(FixedTextsTest, GreetingIsThreeLinesWithoutFinalBreak) {
  const std::string firstLine = Bytes({0x82, 0xE2, 0x82, 0xA0, 0x81, 0x40, 0x81, 0x69, 0x81,
                                       0x4C, 0x81, 0x45, 0x83, 0xD6, 0x81, 0x45, 0x81, 0x4D}) +
                                ")";
  ASSERT_EQ(firstLine.size(), 19u);
  const std::string greeting(kGreeting);
  // On a text shorter than two bytes, greeting.size() - 2 further down would wrap around and
  // substr would throw.
  ASSERT_GE(greeting.size(), firstLine.size() + 2);
  EXPECT_EQ(greeting.substr(0, 21), firstLine + "\r\n");
  EXPECT_EQ(Cp932ToUtf8(kGreeting),
            "やあ　（´・ω・｀)\r\n"
            "ようこそ、Yoribaへ。\r\n"
            "このチャットはサービスだから、まずあいさつして落ち着いて欲しい。");
  // ChatEntry adds the final line break itself; one here would leave an empty line after the
  // greeting.
  EXPECT_NE(greeting.substr(greeting.size() - 2), "\r\n");
  EXPECT_EQ(greeting.size(), 19u + 2 + 20 + 2 + 64);
}

TEST(FixedTextsTest, DefaultNickname) {
  EXPECT_EQ(kDefaultNickname, Bytes({0x96, 0xBC, 0x96, 0xB3, 0x82, 0xB5, 0x82, 0xB3, 0x82, 0xF1}));
  EXPECT_EQ(Cp932ToUtf8(kDefaultNickname), "名無しさん");
}

TEST(FixedTextsTest, RoomFull) {
  // The four characters before the face take 8 bytes; offset 6 in the greeting skips やあ and the
  // full-width blank.
  EXPECT_EQ(kRoomFull, Bytes({0x96, 0x9E, 0x88, 0xF5, 0x82, 0xC5, 0x82, 0xB7}) +
                           // the greeting's own face
                           std::string(kGreeting.substr(6, 13)));
  EXPECT_EQ(kRoomFull.size(), 21u);
  EXPECT_EQ(Cp932ToUtf8(kRoomFull), "満員です（´・ω・｀)");
}

// Said to a connection refused for its address's sake; they end with the
// face of the room-full text.
TEST(FixedTextsTest, AddressRefusals) {
  EXPECT_EQ(Cp932ToUtf8(kTooManyFromAddress), "同じアドレスからの接続が多すぎます（´・ω・｀)");
  EXPECT_EQ(kTooManyFromAddress.size(), 47u);
  EXPECT_EQ(Cp932ToUtf8(kConnectingTooFast), "接続が速すぎます。少し待ってからどうぞ（´・ω・｀)");
  EXPECT_EQ(kConnectingTooFast.size(), 51u);
  EXPECT_EQ(Cp932ToUtf8(kAccessBanned), "アクセス禁止です（´・ω・｀)");
  EXPECT_EQ(kAccessBanned.size(), 29u);
  EXPECT_EQ(Cp932ToUtf8(kEncryptionRequired), "暗号化した接続でどうぞ（´・ω・｀)");
  EXPECT_EQ(kEncryptionRequired.size(), 35u);
  // The face is 13 bytes, six two-byte characters and an ASCII bracket, and starts at byte 8 of
  // kRoomFull.
  for (const std::string_view text : {kTooManyFromAddress, kConnectingTooFast, kAccessBanned, kEncryptionRequired}) {
    EXPECT_EQ(text.substr(text.size() - 13), kRoomFull.substr(8)) << Cp932ToUtf8(text);
  }
}

TEST(FixedTextsTest, ClearedSuffix) {
  // ﾎﾞ and ﾄﾞ take two bytes each, since the voiced mark 0xDE is a half-width character of its
  // own.
  EXPECT_EQ(kClearedSuffix, Bytes({0x82, 0xB3, 0x82, 0xF1, 0x82, 0xAA, 0xCE, 0xDC, 0xB2, 0xC4, 0xCE, 0xDE, 0xB0,
                                   0xC4, 0xDE, 0x82, 0xF0, 0x82, 0xA0, 0x82, 0xDA, 0x82, 0xF1, 0x82, 0xB5, 0x82,
                                   0xDC, 0x82, 0xB5, 0x82, 0xBD}));
  EXPECT_EQ(Cp932ToUtf8(kClearedSuffix), "さんがﾎﾜｲﾄﾎﾞｰﾄﾞをあぼんしました");
}

TEST(FixedTextsTest, KickedSuffix) {
  EXPECT_EQ(Cp932ToUtf8(kKickedSuffix), "さんはｷｯｸされました");
  EXPECT_EQ(kKickedSuffix.size(), 19u);
}

TEST(FixedTextsTest, NoticesToOneGuestAndToTheClosedRoom) {
  EXPECT_EQ(Cp932ToUtf8(kKickedNotice), "ｷｯｸされました");
  EXPECT_EQ(kKickedNotice.size(), 13u);
  // Dropping the 6 bytes of さんは leaves the notice: 19 - 6 = 13.
  EXPECT_EQ(kKickedSuffix.substr(6), kKickedNotice);
  EXPECT_EQ(Cp932ToUtf8(kBannedNotice), "ｱｸｾｽ禁止になりました");
  EXPECT_EQ(kBannedNotice.size(), 20u);
  EXPECT_EQ(Cp932ToUtf8(kRoomClosed), "ｽﾚが閉じられました");
  EXPECT_EQ(kRoomClosed.size(), 18u);
}

TEST(FixedTextsTest, CommandsAndPrefixes) {
  EXPECT_EQ(kClientsCommand, "CLIENTS");
  EXPECT_EQ(kDrawCommand, "DRAW");
  EXPECT_EQ(kClearCommand, "CLR");
  // The prefixes are @, the command and a colon, the form SplitControlMessage reads. CLR carries
  // no payload, so its prefix is the whole message.
  EXPECT_EQ(kRosterPrefix, "@CLIENTS:");
  EXPECT_EQ(kRosterPrefix.size(), 9u);
  EXPECT_EQ(kDrawPrefix, "@DRAW:");
  EXPECT_EQ(kClearMessage, "@CLR:");
}

}  // namespace
}  // namespace yoriba
