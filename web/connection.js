// The page's connection to its room: a WebSocket to /ws of the page's own
// origin carrying the wire's bytes unchanged, cut into lines here.

import { encodeBase64, decodeBase64 } from "./base64.js";
import { LineCutter, lineBytes } from "./lines.js";

export function roomSocketAddress(location) {
  const scheme = location.protocol === "https:" ? "wss:" : "ws:";
  return `${scheme}//${location.host}/ws`;
}

export class RoomConnection {
  // handlers: opened(), received(text bytes), closed(). The nickname line
  // goes first, before anything else is sent.
  constructor(address, nickname, handlers) {
    this.handlers = handlers;
    this.cutter = new LineCutter();
    this.socket = new WebSocket(address);
    this.socket.binaryType = "arraybuffer";
    this.open = false;
    this.socket.addEventListener("open", () => {
      this.open = true;
      this.send(nickname);
      handlers.opened();
    });
    this.socket.addEventListener("message", (event) => this.receive(event.data));
    this.socket.addEventListener("close", () => {
      const wasOpen = this.open;
      this.open = false;
      handlers.closed(wasOpen);
    });
  }

  receive(data) {
    if (!(data instanceof ArrayBuffer)) return;
    for (const line of this.cutter.push(new Uint8Array(data))) {
      let text;
      try {
        text = decodeBase64(line);
      } catch {
        // A line that is not Base64 carries nothing; the next one may.
        continue;
      }
      if (text.length > 0) this.handlers.received(text);
    }
  }

  // text: the message's Shift-JIS bytes. False when there is no room to
  // send to.
  send(text) {
    if (!this.open) return false;
    this.socket.send(lineBytes(encodeBase64(text)));
    return true;
  }

  close() {
    this.socket.close();
  }
}
