// The message log: each room entry with its sender and time in bold on a
// line of its own and the text below, the last 5,000 entries, kept where
// the reader is while scrolled up.

export const MOST_LOG_ENTRIES = 5000;

export class LogView {
  constructor(element) {
    this.element = element;
  }

  // Near the bottom counts as at the bottom: a fraction of a pixel from
  // zooming must not stop the log from following.
  atBottom() {
    const log = this.element;
    return log.scrollHeight - log.scrollTop - log.clientHeight < 4;
  }

  // header: the entry's first line, or null for a line of the page's own.
  append(header, body) {
    const following = this.atBottom();
    const entry = document.createElement("div");
    entry.className = "entry";
    if (header !== null) {
      const head = document.createElement("div");
      head.className = "header";
      head.textContent = header;
      entry.append(head);
    }
    const text = document.createElement("div");
    text.className = "body";
    text.textContent = body;
    entry.append(text);
    this.element.append(entry);
    if (following) {
      this.dropOldest();
      this.element.scrollTop = this.element.scrollHeight;
    } else {
      // Scrolled up: the lines in view stay where they are while old
      // entries leave the top (the log's own anchoring is off, so that
      // every browser does the same).
      const top = this.element.scrollTop;
      this.element.scrollTop = Math.max(0, top - this.dropOldest());
    }
  }

  // Drops the entries beyond the last 5,000 and gives their height.
  dropOldest() {
    let height = 0;
    while (this.element.childElementCount > MOST_LOG_ENTRIES) {
      const oldest = this.element.firstElementChild;
      height += oldest.offsetHeight;
      oldest.remove();
    }
    return height;
  }

  // The log as text, an entry's header and body on lines of their own and
  // a blank line after each room entry, as the window keeps it.
  text() {
    let text = "";
    for (const entry of this.element.children) {
      const header = entry.querySelector(".header");
      const body = entry.querySelector(".body").textContent;
      text += header ? `${header.textContent}\n${body}\n\n` : `${body}\n`;
    }
    return text;
  }
}
