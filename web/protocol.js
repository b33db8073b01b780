// What a decoded line means, on Shift-JIS bytes (Uint8Array) as the wire
// has them: the trim, control messages, the roster, chat entries and the
// longest message the room can relay.

import { MAX_LINE_LENGTH } from "./lines.js";

export const NICKNAME_MOST_BYTES = 64;
const DATE_TIME_MOST_BYTES = 64;
const FULL_WIDTH_COLON = [0x81, 0x46];

// The room wraps a message in an entry with a name and a date-time of up to
// 64 bytes each and two full-width colons and two CR LFs around them; the
// entry's Base64 text and its CR must fit the line.
export const LONGEST_MESSAGE_LENGTH =
  Math.floor((MAX_LINE_LENGTH - 1) / 4) * 3 - (2 + NICKNAME_MOST_BYTES + 2 + DATE_TIME_MOST_BYTES + 2 + 2);

export function asciiBytes(text) {
  return Uint8Array.from(text, (c) => c.charCodeAt(0));
}

export function asciiText(bytes) {
  return String.fromCharCode(...bytes);
}

// Drops blanks and control bytes (0x20 and below) from both ends.
export function trimBytes(bytes) {
  let first = 0;
  let last = bytes.length;
  while (first < last && bytes[first] <= 0x20) first++;
  while (last > first && bytes[last - 1] <= 0x20) last--;
  return bytes.subarray(first, last);
}

// A text that begins with "@": the name between "@" and the first ":" and
// the payload after it, both trimmed. Without ":" the name is empty, which
// no command has. Nothing for any other text.
export function splitControlMessage(bytes) {
  if (bytes.length === 0 || bytes[0] !== 0x40) return null;
  const colon = bytes.indexOf(0x3a);
  if (colon < 0) return { name: "", payload: trimBytes(bytes) };
  return {
    name: asciiText(trimBytes(bytes.subarray(1, colon))),
    payload: trimBytes(bytes.subarray(colon + 1)),
  };
}

// The roster's names, one per line (LF, CR LF or CR), up to a zero byte.
export function splitNicknameList(payload) {
  const zero = payload.indexOf(0);
  if (zero >= 0) payload = payload.subarray(0, zero);
  const names = [];
  let start = 0;
  while (start < payload.length) {
    let end = start;
    while (end < payload.length && payload[end] !== 0x0a && payload[end] !== 0x0d) end++;
    names.push(payload.subarray(start, end));
    if (end === payload.length) break;
    start = end + 1;
    if (payload[end] === 0x0d && payload[start] === 0x0a) start++;
  }
  return names;
}

function indexOfCrLf(bytes) {
  for (let i = 0; i + 1 < bytes.length; i++) {
    if (bytes[i] === 0x0d && bytes[i + 1] === 0x0a) return i;
  }
  return -1;
}

// An entry as the room builds it: "：" sender "：" date-time CR LF, then the
// text and CR LF. Gives its header line and its text, or nothing for any
// other text.
export function splitChatEntry(bytes) {
  if (bytes[0] !== FULL_WIDTH_COLON[0] || bytes[1] !== FULL_WIDTH_COLON[1]) return null;
  const headerEnd = indexOfCrLf(bytes);
  if (headerEnd < 0) return null;
  let body = bytes.subarray(headerEnd + 2);
  if (body.length >= 2 && body[body.length - 2] === 0x0d && body[body.length - 1] === 0x0a) {
    body = body.subarray(0, body.length - 2);
  }
  return { header: bytes.subarray(0, headerEnd), body };
}

// The longest start of a Shift-JIS text of at most limit bytes that ends
// between characters.
export function cutBetweenCharacters(bytes, limit) {
  if (bytes.length <= limit) return bytes;
  let end = 0;
  while (end < bytes.length) {
    const lead = bytes[end];
    const next = end + ((lead >= 0x81 && lead <= 0x9f) || (lead >= 0xe0 && lead <= 0xfc) ? 2 : 1);
    if (next > limit) break;
    end = next;
  }
  return bytes.subarray(0, end);
}
