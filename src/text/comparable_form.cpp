/*
 * Reduces a text to its visible content; references are decoded first, so that the characters they
 * name also pass through the folding and the filter.
 */
#include "text/comparable_form.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "text/character_reference.h"
#include "text/invisible_character.h"

namespace yoriba {

std::string ComparableForm(std::string_view utf8) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  const std::string decoded = DecodeCharacterReferences(utf8);
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(decoded.data(), decoded.size()));
  // When ICU cannot supply or apply the normalizer, the text goes on unfolded.
  if (U_SUCCESS(status)) {
    icu::UnicodeString folded = nfkc->normalize(text, status);
    if (U_SUCCESS(status)) text = std::move(folded);
  }
  icu::UnicodeString kept;
  // Steps by code point, so a surrogate pair is tested as one character.
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    const UChar32 c = text.char32At(i);
    if (!IsInvisibleCharacter(static_cast<char32_t>(c))) kept.append(c);
  }
  std::string out;
  kept.toUTF8String(out);
  return out;
}

}  // namespace yoriba
