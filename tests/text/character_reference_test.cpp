/*
 * Pins how characters that Shift-JIS cannot carry cross the wire as decimal references such as
 * &#8364;. Typed UTF-8 goes through Utf8ToCp932WithReferences; received text goes through
 * Cp932ToUtf8 and then ShowCharacterReferences, which turns back only references to visible
 * characters without an exact Shift-JIS form. The decoding and removing functions take the same
 * notation but choose by other rules, so each has a test of its own. HasExactCp932Form is checked
 * last, for the property that decides what needs a reference.
 */
#include "text/character_reference.h"

#include <gtest/gtest.h>

#include <string>

#include "text/cp932.h"

namespace yoriba {
namespace {

// What a typed text becomes on the wire.
TEST(Utf8ToCp932WithReferences, CharactersShiftJisCannotCarryBecomeReferences) {
  struct Case {
    const char* name;
    std::string typed;
    std::string sent;
  };
  // The number is the code point in decimal: 𠮷 is U+20BB7, so it is sent as &#134071;. A reference
  // the user typed goes out unchanged, so the receiver cannot tell it from a converted character.
  // A byte that is not UTF-8 has no code point to name and becomes a question mark. The literal
  // "a\xff" "b" is split because the hex escape would otherwise take the b as a further digit.
  const Case cases[] = {
      {"ascii", "Hello, world! \\~&", "Hello, world! \\~&"},
      {"kanji and kana", "名無しさん", "\x96\xbc\x96\xb3\x82\xb5\x82\xb3\x82\xf1"},
      {"half-width katakana", "ｽﾚ", "\xbd\xda"},
      {"emoji", "絵文字😀👍", "\x8a\x47\x95\xb6\x8e\x9a&#128512;&#128077;"},
      {"kanji outside JIS X 0208", "𠮷野家", "&#134071;\x96\xec\x89\xc6"},
      {"hangul", "한국어", "&#54620;&#44397;&#50612;"},
      {"accented latin", "Ünïcödé", "&#220;n&#239;c&#246;d&#233;"},
      {"euro sign", "€5", "&#8364;5"},
      {"check mark", "✔", "&#10004;"},
      {"yen sign read back as backslash", "¥100", "&#165;100"},
      {"overline read back as tilde", "‾", "&#8254;"},
      {"a reference typed as text", "&#128512;", "&#128512;"},
      {"not UTF-8", "a\xff" "b", "a?b"},
  };
  // EXPECT lets the loop go on after a mismatch, so one run reports each failing row, and the
  // trace gives its name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToCp932WithReferences(c.typed), c.sent);
  }
}

// What a received text shows.
TEST(ShowCharacterReferences, OnlyCharactersShiftJisCannotCarryAreShown) {
  struct Case {
    const char* name;
    std::string received;
    std::string shown;
  };
  // A refused reference stays exactly as received. The digit limit counts characters, not value:
  // &#0128512; has seven digits and is shown, while &#00128512; has eight and stays. Scanning
  // resumes after a refusal, so the second ampersand of "&&#128512;" still starts a reference.
  // 55357 is the surrogate 0xD83D and 1114112 is 0x110000, one past the last code point; neither
  // is a character.
  const Case cases[] = {
      {"emoji", "&#128512;!", "😀!"},
      {"kanji outside JIS X 0208", "&#134071;野家", "𠮷野家"},
      {"hangul", "&#54620;&#44397;&#50612;", "한국어"},
      {"accented latin", "&#220;n&#239;", "Ün\u00ef"},
      {"euro sign", "&#8364;5", "€5"},
      {"yen sign", "&#165;", "¥"},
      {"seven digits", "&#0128512;", "😀"},
      {"character shiftjis carries", "&#31070;の声", "&#31070;の声"},
      {"ascii", "&#65;", "&#65;"},
      {"line feed", "a&#10;b", "a&#10;b"},
      {"right-to-left override", "&#8238;abc", "&#8238;abc"},
      {"left-to-right mark", "&#8206;", "&#8206;"},
      {"line separator", "&#8232;", "&#8232;"},
      {"byte order mark", "&#65279;", "&#65279;"},
      {"c1 control", "&#133;", "&#133;"},
      {"surrogate", "&#55357;", "&#55357;"},
      {"past the last code point", "&#1114112;", "&#1114112;"},
      {"eight digits", "&#00128512;", "&#00128512;"},
      {"no semicolon", "&#128512 ", "&#128512 "},
      {"cut off at the end", "&#128512", "&#128512"},
      {"no digits", "&#;", "&#;"},
      {"hexadecimal", "&#x1F600;", "&#x1F600;"},
      {"literal ampersand hash", "C&# and &", "C&# and &"},
      {"ampersand before a reference", "&&#128512;", "&😀"},
      {"reference after a refused one", "&#10;&#128512;", "&#10;😀"},
      // Characters that show nothing of their own stay as typed.
      {"tag character", "&#917760;", "&#917760;"},
      {"variation selector", "&#65024;", "&#65024;"},
      {"ideographic variation selector", "&#917999;", "&#917999;"},
      {"combining grapheme joiner", "&#847;", "&#847;"},
      {"combining acute accent", "e&#769;", "e&#769;"},
      {"combining enclosing circle", "&#8413;", "&#8413;"},
      {"spacing combining mark", "&#2366;", "&#2366;"},
      {"zero width joiner", "&#8205;", "&#8205;"},
      {"zero width space", "&#8203;", "&#8203;"},
      {"word joiner", "&#8288;", "&#8288;"},
      {"hangul filler", "&#12644;", "&#12644;"},
      {"half-width hangul filler", "&#65440;", "&#65440;"},
      {"hangul choseong filler", "&#4447;", "&#4447;"},
      {"khmer vowel inherent", "&#6068;", "&#6068;"},
      {"mongolian vowel separator", "&#6158;", "&#6158;"},
      {"no-break space", "&#160;", "&#160;"},
      {"em space", "&#8195;", "&#8195;"},
      {"braille pattern blank", "&#10240;", "&#10240;"},
      {"musical symbol begin beam", "&#119155;", "&#119155;"},
      {"unassigned", "&#888;", "&#888;"},
      {"noncharacter", "&#65534;", "&#65534;"},
      {"emoji modifier on its own shows", "&#127995;", "\U0001F3FB"},
      {"braille pattern with dots shows", "&#10241;", "\u2801"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShowCharacterReferences(c.received), c.shown);
  }
}

TEST(CharacterReferences, EveryCharacterOfAMixedTextArrives) {
  const std::string typed = "絵文字😀👍 𠮷野家 한국어 Ünïcödé €5 ✔ ¥ 神の声 \\";
  // References are plain ASCII, so they pass through Cp932ToUtf8 untouched. The yen sign travels
  // as &#165; and the backslash as byte 0x5C, which keeps the two apart.
  EXPECT_EQ(ShowCharacterReferences(Cp932ToUtf8(Utf8ToCp932WithReferences(typed))), typed);
}

TEST(DecodeCharacterReferences, DecodesEveryValidCodePoint) {
  // Unlike ShowCharacterReferences, this also decodes 神, which Shift-JIS carries, the invisible
  // U+FE00 and the line feed.
  EXPECT_EQ(DecodeCharacterReferences("&#31070;&#65024;&#10;&#55357;&#1114112;&#128512"),
            "神\uFE00\n&#55357;&#1114112;&#128512");
}

TEST(RemoveInvisibleReferences, RemovesOnlyReferencesToInvisibleCharacters) {
  // The line feed counts as invisible and goes. The surrogate number names no character, so its
  // reference stays.
  EXPECT_EQ(RemoveInvisibleReferences("a&#65024;b&#8238;c&#128512;d&#31070;&#10;&#55357;"),
            "abc&#128512;d&#31070;&#55357;");
  // In Shift-JIS: no trail byte is taken for part of a reference.
  EXPECT_EQ(RemoveInvisibleReferences("\x90\x5f&#65024;\x82\xcc"), "\x90\x5f\x82\xcc");
}

TEST(HasExactCp932Form, ReadsBackAsItself) {
  EXPECT_TRUE(HasExactCp932Form(U'A'));
  EXPECT_TRUE(HasExactCp932Form(U'\\'));
  EXPECT_TRUE(HasExactCp932Form(U'神'));
  EXPECT_TRUE(HasExactCp932Form(U'ｷ'));
  // A character that merely maps to some byte is not enough: it must read back as itself, and the
  // yen sign would come back as a backslash.
  EXPECT_FALSE(HasExactCp932Form(U'¥'));
  EXPECT_FALSE(HasExactCp932Form(U'😀'));
  // Values that are no characters, a surrogate and one past the last code point, must give false
  // and not an error.
  EXPECT_FALSE(HasExactCp932Form(0xD800));
  EXPECT_FALSE(HasExactCp932Form(0x110000));
}

}  // namespace
}  // namespace yoriba
