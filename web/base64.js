// Base64 as the room's wire carries it: the standard alphabet with "=" pads
// on encoding; on decoding "=" closes only its own group (what follows it
// in the group is never looked at) and decoding goes on with the next group.

const BASE64_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const BASE64_PAD = 0x3d;

const base64Values = new Int8Array(256).fill(-1);
for (let i = 0; i < 64; i++) base64Values[BASE64_ALPHABET.charCodeAt(i)] = i;

export class Base64Error extends Error {}

// bytes: Uint8Array. Returns the text as a string of ASCII characters.
export function encodeBase64(bytes) {
  let text = "";
  let i = 0;
  for (; i + 3 <= bytes.length; i += 3) {
    const bits = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    text += BASE64_ALPHABET[bits >> 18] + BASE64_ALPHABET[(bits >> 12) & 63] +
      BASE64_ALPHABET[(bits >> 6) & 63] + BASE64_ALPHABET[bits & 63];
  }
  const left = bytes.length - i;
  if (left > 0) {
    const bits = (bytes[i] << 16) | (left > 1 ? bytes[i + 1] << 8 : 0);
    text += BASE64_ALPHABET[bits >> 18] + BASE64_ALPHABET[(bits >> 12) & 63] +
      (left > 1 ? BASE64_ALPHABET[(bits >> 6) & 63] : "=") + "=";
  }
  return text;
}

function unexpectedCode(byte) {
  return new Base64Error(`unexpected code($${byte.toString(16).toUpperCase().padStart(2, "0")})`);
}

// line: Uint8Array of the line's bytes. Returns the decoded Uint8Array or
// throws Base64Error with the programs' own message; errors come in
// reading order, so a bad character before a short last group wins.
export function decodeBase64(line) {
  const out = new Uint8Array(Math.floor(line.length / 4) * 3);
  let size = 0;
  let i = 0;
  for (; i + 4 <= line.length; i += 4) {
    let bits = 0;
    let characters = 0;
    for (; characters < 4; characters++) {
      const c = line[i + characters];
      if (c === BASE64_PAD) {
        if (characters === 0) throw new Base64Error('unexpected "="');
        break;
      }
      const value = base64Values[c];
      if (value < 0) throw unexpectedCode(c);
      bits |= value << (18 - 6 * characters);
    }
    for (let k = 0; k < characters - 1; k++) out[size++] = (bits >> (16 - 8 * k)) & 0xff;
  }
  if (i < line.length) throw new Base64Error("unexpected size");
  return out.subarray(0, size);
}
