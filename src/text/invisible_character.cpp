/*
 * Classifies a code point with ICU, testing its general category as one bit against a mask and
 * then its binary properties.
 */
#include "text/invisible_character.h"

#include <unicode/uchar.h>

namespace yoriba {

bool IsInvisibleCharacter(char32_t c) {
  constexpr char32_t kBraillePatternBlank = 0x2800;
  const auto point = static_cast<UChar32>(c);
  const uint32_t categories = U_GC_CC_MASK | U_GC_CF_MASK | U_GC_CS_MASK | U_GC_CN_MASK | U_GC_ZS_MASK |
                              U_GC_ZL_MASK | U_GC_ZP_MASK | U_GC_MN_MASK | U_GC_MC_MASK | U_GC_ME_MASK;
  // U+3164 is a letter by category and is caught as default-ignorable; U+2800 is a symbol, hence
  // its own comparison.
  return (U_GET_GC_MASK(point) & categories) != 0 || u_hasBinaryProperty(point, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
         u_hasBinaryProperty(point, UCHAR_VARIATION_SELECTOR) || u_hasBinaryProperty(point, UCHAR_GRAPHEME_EXTEND) ||
         u_hasBinaryProperty(point, UCHAR_WHITE_SPACE) || c == kBraillePatternBlank;
}

}  // namespace yoriba
