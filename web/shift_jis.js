// Shift-JIS (code page 932) both ways without shipping a table: the
// browser's decoder reads the wire, and the encoding table is built from
// that same decoder when the page starts.

// Codes of the second copy of the IBM extensions. Their characters all have
// another code, and the programs send that other one.
const SECOND_COPY_FIRST = 0xed40;
const SECOND_COPY_LAST = 0xeefc;

function isLeadByte(byte) {
  return (byte >= 0x81 && byte <= 0x9f) || (byte >= 0xe0 && byte <= 0xfc);
}

function isTrailByte(byte) {
  return (byte >= 0x40 && byte <= 0x7e) || (byte >= 0x80 && byte <= 0xfc);
}

// Every code the encoder may send: the half-width katakana and the
// two-byte codes, each as [code, bytes].
export function shiftJisCodes() {
  const codes = [];
  for (let byte = 0xa1; byte <= 0xdf; byte++) codes.push([byte, [byte]]);
  for (let lead = 0x81; lead <= 0xfc; lead++) {
    if (!isLeadByte(lead)) continue;
    for (let trail = 0x40; trail <= 0xfc; trail++) {
      if (isTrailByte(trail)) codes.push([(lead << 8) | trail, [lead, trail]]);
    }
  }
  return codes;
}

// Maps each character (code point) that has a Shift-JIS form to that form's
// code. Where a character has several codes the first in code order wins,
// the second copy of the IBM extensions left out.
export function buildShiftJisTable(decoder) {
  const table = new Map();
  for (const [code, bytes] of shiftJisCodes()) {
    if (code >= SECOND_COPY_FIRST && code <= SECOND_COPY_LAST) continue;
    const text = decoder.decode(new Uint8Array(bytes));
    const c = text.codePointAt(0);
    if (text.length !== 1 || c === 0xfffd || table.has(c)) continue;
    table.set(c, code);
  }
  return table;
}

export class ShiftJis {
  constructor() {
    this.decoder = new TextDecoder("shift_jis");
    this.table = buildShiftJisTable(this.decoder);
  }

  decode(bytes) {
    return this.decoder.decode(bytes);
  }

  hasForm(c) {
    return c < 0x80 || this.table.has(c);
  }

  // A character without a Shift-JIS form travels as a decimal numeric
  // character reference; a lone surrogate, which no text can carry, as "?".
  encode(text) {
    const out = [];
    for (const character of text) {
      const c = character.codePointAt(0);
      if (c < 0x80) {
        out.push(c);
        continue;
      }
      const code = this.table.get(c);
      if (code !== undefined) {
        if (code > 0xff) out.push(code >> 8);
        out.push(code & 0xff);
      } else if (c >= 0xd800 && c <= 0xdfff) {
        out.push(0x3f);
      } else {
        for (const digit of `&#${c};`) out.push(digit.charCodeAt(0));
      }
    }
    return new Uint8Array(out);
  }
}
