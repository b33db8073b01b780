// Cuts the bytes a connection delivers, in pieces cut anywhere, into lines:
// a line ends at LF, one CR right before the LF is dropped.

export const MAX_LINE_LENGTH = 16384;

export class LineCutter {
  constructor() {
    this.pending = [];
    this.pendingLength = 0;
    // True while the rest of an over-long line is being dropped.
    this.skipping = false;
  }

  // Takes the next bytes (Uint8Array) and returns the lines they complete,
  // each a Uint8Array. A line longer than the limit is dropped whole and the
  // lines after it are read on, so one bad line never stops the room.
  push(bytes) {
    const lines = [];
    let start = 0;
    while (start < bytes.length) {
      const lineFeed = bytes.indexOf(0x0a, start);
      const end = lineFeed < 0 ? bytes.length : lineFeed;
      if (!this.skipping) {
        this.pending.push(bytes.subarray(start, end));
        this.pendingLength += end - start;
        if (this.pendingLength > MAX_LINE_LENGTH) this.drop(true);
      }
      if (lineFeed < 0) break;
      if (!this.skipping) lines.push(this.take());
      this.skipping = false;
      start = lineFeed + 1;
    }
    return lines;
  }

  take() {
    let line = new Uint8Array(this.pendingLength);
    let at = 0;
    for (const part of this.pending) {
      line.set(part, at);
      at += part.length;
    }
    if (line.length > 0 && line[line.length - 1] === 0x0d) line = line.subarray(0, line.length - 1);
    this.drop(false);
    return line;
  }

  drop(skipping) {
    this.pending = [];
    this.pendingLength = 0;
    this.skipping = skipping;
  }
}

// The bytes of a line as sent: the Base64 text and CR LF.
export function lineBytes(base64Text) {
  const bytes = new Uint8Array(base64Text.length + 2);
  for (let i = 0; i < base64Text.length; i++) bytes[i] = base64Text.charCodeAt(i);
  bytes[base64Text.length] = 0x0d;
  bytes[base64Text.length + 1] = 0x0a;
  return bytes;
}
