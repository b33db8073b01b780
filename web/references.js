// Shows the numeric character references a sender used for characters
// Shift-JIS cannot carry, under one rule: only "&#" decimal digits ";" of a
// character without a Shift-JIS form, never one that shows nothing of its
// own (it could change the log's shape or direction, or make one name look
// like another). Anything else stays as it was written.

const MOST_REFERENCE_DIGITS = 7;

// Characters that show nothing of their own, by Unicode's character data,
// as the programs tell them: controls, format characters (every
// bidirectional mark and override among them), unassigned code points,
// spaces and separators, combining marks and whatever extends the character
// before it, default-ignorable code points (variation selectors, Hangul
// fillers, tags among them), and the blank Braille pattern. A name or text
// that differs from another only in these would look alike, and some of
// them reshape the log.
const SHOWS_NOTHING =
  /[\p{Cc}\p{Cf}\p{Cs}\p{Cn}\p{Zs}\p{Zl}\p{Zp}\p{M}\p{Default_Ignorable_Code_Point}\p{Variation_Selector}\p{Grapheme_Extend}\p{White_Space}\u2800]/u;

export function showsNothing(c) {
  return SHOWS_NOTHING.test(String.fromCodePoint(c));
}

function isCodePoint(c) {
  return c <= 0x10ffff && !(c >= 0xd800 && c <= 0xdfff);
}

function isDigit(text, at) {
  const c = text.charCodeAt(at);
  return c >= 0x30 && c <= 0x39;
}

// hasShiftJisForm(c) tells whether code point c has a Shift-JIS form.
export function showCharacterReferences(text, hasShiftJisForm) {
  let out = "";
  let at = 0;
  for (;;) {
    const start = text.indexOf("&#", at);
    if (start < 0) break;
    let end = start + 2;
    while (end < text.length && end - (start + 2) < MOST_REFERENCE_DIGITS && isDigit(text, end)) end++;
    const value = Number(text.slice(start + 2, end));
    const shown = end > start + 2 && text[end] === ";" && isCodePoint(value) &&
      !showsNothing(value) && !hasShiftJisForm(value);
    out += text.slice(at, start);
    if (shown) {
      out += String.fromCodePoint(value);
      at = end + 1;
    } else {
      out += "&#";
      at = start + 2;
    }
  }
  return out + text.slice(at);
}
