// Shows the numeric character references a sender used for characters
// Shift-JIS cannot carry, under one rule: only "&#" decimal digits ";" of a
// character without a Shift-JIS form, never one that would change the
// log's shape or direction. Anything else stays as it was written.

const MOST_REFERENCE_DIGITS = 7;

// Controls, format characters (every bidirectional mark and override among
// them) and the line and paragraph separators.
const RESHAPING_RANGES = [
  [0x0000, 0x001f], [0x007f, 0x009f], [0x00ad, 0x00ad], [0x0600, 0x0605],
  [0x061c, 0x061c], [0x06dd, 0x06dd], [0x070f, 0x070f], [0x0890, 0x0891],
  [0x08e2, 0x08e2], [0x180e, 0x180e], [0x200b, 0x200f], [0x2028, 0x202e],
  [0x2060, 0x2064], [0x2066, 0x206f], [0xfeff, 0xfeff], [0xfff9, 0xfffb],
  [0x110bd, 0x110bd], [0x110cd, 0x110cd], [0x13430, 0x1343f], [0x1bca0, 0x1bca3],
  [0x1d173, 0x1d17a], [0xe0001, 0xe0001], [0xe0020, 0xe007f],
];

export function reshapesText(c) {
  return RESHAPING_RANGES.some(([first, last]) => c >= first && c <= last);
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
      !reshapesText(value) && !hasShiftJisForm(value);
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
