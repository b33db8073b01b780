#pragma once

// Characters that Shift-JIS (code page 932, as glibc's CP932 maps it)
// cannot carry travel as decimal numeric character references, "&#" digits
// ";", which any Shift-JIS chat reader shows as plain text:
//
//   sending    every character without an exact CP932 form (one that reads
//              back as itself) becomes "&#N;"; U+00A5 is one of them, since
//              CP932 would send it as 0x5C and read it back as "\".
//   showing    "&#N;" becomes its character only when N (1 to 7 digits) is
//              a valid code point that has no exact CP932 form and is not
//              invisible (IsInvisibleCharacter: controls, format
//              characters, spaces, combining marks, variation selectors,
//              Hangul fillers, ...). Everything else stays as written, so
//              "&#31070;" (神, which Shift-JIS carries), "&#8238;"
//              (right-to-left override) or "&#65024;" (a variation
//              selector) cannot reshape what is shown nor hide in it.

#include <string>
#include <string_view>

namespace yoriba {

// True when CP932 holds code point c and reads it back as c.
bool HasExactCp932Form(char32_t c);

// UTF-8 to Shift-JIS; characters without an exact form as references.
// Bytes that are not UTF-8 become "?".
std::string Utf8ToCp932WithReferences(std::string_view utf8);

// A received text already in UTF-8, with the references that stand for
// characters Shift-JIS cannot carry shown as those characters.
std::string ShowCharacterReferences(std::string_view utf8);

// Every reference to a valid code point decoded, whatever it stands for.
std::string DecodeCharacterReferences(std::string_view utf8);

// A text (UTF-8 or Shift-JIS) without the references that stand for
// invisible characters.
std::string RemoveInvisibleReferences(std::string_view text);

}  // namespace yoriba
