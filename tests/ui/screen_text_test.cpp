/*
 * Checks the conversions between Shift-JIS bytes and the text in the widgets, in both directions.
 * Incoming bytes are decoded and their line breaks reduced to LF; outgoing text is encoded with CR
 * LF, and characters that Shift-JIS lacks become numeric references. The last tests hold the
 * program's own texts to the same encoding.
 */
#include "ui/screen_text.h"

#include <gtest/gtest.h>

#include "text/cp932.h"
#include "ui/texts.h"

namespace yoriba {
namespace {

TEST(ScreenText, EveryKindOfLineBreakBecomesOne) {
  struct Case {
    const char* name;
    std::string sjis;
    QString shown;
  };
  // Only CR followed by LF counts as a pair: in LfCr the order is reversed, so it is two breaks
  // and gives two newlines.
  const Case cases[] = {
      {"CrLf", "a\r\nb\r\n", "a\nb\n"},
      {"LoneCr", "a\rb", "a\nb"},
      {"LoneLf", "a\nb", "a\nb"},
      {"LfCr", "a\n\rb", "a\n\nb"},
      {"TwoCrLf", "a\r\n\r\nb", "a\n\nb"},
      {"ShiftJis", "\x96\xBC\x96\xB3\x82\xB5\x82\xB3\x82\xF1", QString::fromUtf8("名無しさん")},
      {"HalfWidthKatakana", "\xBD\xDA", QString::fromUtf8("ｽﾚ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ScreenText(c.sjis), c.shown);
  }
}

TEST(MemoTextToSend, LinesAreJoinedByCrLfInShiftJis) {
  EXPECT_EQ(MemoTextToSend(QStringLiteral("one\ntwo")), "one\r\ntwo");
  // Trailing breaks are not trimmed: two newlines at the end give two CR LF pairs.
  EXPECT_EQ(MemoTextToSend(QStringLiteral("one\n\n")), "one\r\n\r\n");
  EXPECT_EQ(MemoTextToSend(QString::fromUtf8("ｽﾚ\n名無し")), "\xBD\xDA\r\n\x96\xBC\x96\xB3\x82\xB5");
  EXPECT_EQ(MemoTextToSend(QString()), "");
}

TEST(ProgramText, CharactersWithoutShiftJisFormBecomeReferences) {
  // The emoji is two UTF-16 units in the QString but must give one reference with its whole code
  // point, U+1F600 = 128512.
  EXPECT_EQ(ProgramText(QString::fromUtf8("a😀b¥")), "a&#128512;b&#165;");
  EXPECT_EQ(ProgramText(QString::fromUtf8("　")), "\x81\x40");
}

TEST(ChatText, ReferencesShowAsTheirCharactersAndLineBreaksAsOne) {
  // A reference to a line feed stays as typed, so only real break bytes start a new line. The
  // second byte of 神, 0x5F, is an ASCII underscore on its own and must be read with its lead byte.
  EXPECT_EQ(ChatText("&#128512;\r\n&#10;\x90\x5f"), QString::fromUtf8("😀\n&#10;神"));
}

// Every on-screen text must have a Shift-JIS form, or it was typed with a
// look-alike character.
TEST(UiTexts, AllHaveAShiftJisForm) {
  using namespace ui_texts;
  std::vector<const char*> texts = {
      kWindowCaption, kMenu, kHostMenuItem, kJoinMenuItem, kClearMenuItem, kMessagePage,
      kWhiteBoardPage, kDebugPage, kSendButton, kLeaveQuestion, kConfirmCaption, kConfirmOk,
      kConfirmCancel, kHostDialogCaption, kGlobalIpLabel, kPortLabel, kDefaultPort, kTokenLabel,
      kMakeTokenButton, kOkButton, kCancelButton, kJoinDialogCaption, kNicknameLabel,
      kDefaultNicknameField, kJoinOwnRoomButton, kSendHint, kSaveLogMenuItem, kSaveBoardMenuItem,
      kLogFileFilter, kBoardFileFilter, kClearQuestion, kLeaveMenuItem, kEnterSendHint,
      kOfflineSendHint, kEnterSendsMenuItem, kOfflineBoardBanner, kClearLocalQuestion, kJoinHostedRoomCheckBox,
      kNoAddressCaption, kNoAddressQuestion, kUseAddressButton, kNoAddressButton, kBackButton, kPortMappedNotice,
      kPortRefusedNotice, kNoRouterNotice, kNoOutsideAddressNotice, kReservedOutsideNotice,
      kTokenWithoutAddressNotice, kNoAddressOpenQuestion, kUseAddressOpenButton, kKeepNoAddressButton};
  texts.insert(texts.end(), kInstructionLines.begin(), kInstructionLines.end());
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    // A character without a Shift-JIS form cannot survive the trip there and back, so the result
    // differs from the original.
    EXPECT_EQ(Cp932ToUtf8(Utf8ToCp932(text)), text);
  }
}

// The round trip above accepts a wrong character that has a Shift-JIS form, such as a full-width
// menu caption, so these bytes are pinned: half-width ﾒﾆｭｰ takes one byte per character,
// full-width two.
TEST(UiTexts, FacesAndHalfWidthKatakanaAreTheExpectedBytes) {
  // Ideographic space, full-width "(", acute accent, middle dot, omega,
  // middle dot, full-width grave accent, ASCII ")".
  EXPECT_EQ(Utf8ToCp932(ui_texts::kInstructionLines[0]),
            "\x82\xE2\x82\xA0\x81\x40\x81\x69\x81\x4C\x81\x45\x83\xD6\x81\x45\x81\x4D)");
  EXPECT_EQ(Utf8ToCp932(ui_texts::kMenu), "\xD2\xC6\xAD\xB0");  // ﾒﾆｭｰ
  EXPECT_EQ(Utf8ToCp932(ui_texts::kOkButton), "\x82\xA8\x82\x8B");  // おｋ
}

}  // namespace
}  // namespace yoriba
