// The pens above the board: eight colour swatches (white is the eraser), a
// colour chooser, the widths 1, 3, 6 and 12 and the current pen; the keys 1
// to 8, "[", "]" and E change the pen while the board has the focus. The
// cursor over the board is a ring the pen's size on screen.

import { PEN_COLOURS, PEN_WIDTHS, penAfterKey, colourText } from "./stroke.js";

const COLOUR_NAMES = ["黒", "消しゴム（白）", "赤", "青", "緑", "黄", "橙", "紫"];

export class PenBar {
  constructor(bar, board) {
    this.board = board;
    this.colourButtons = PEN_COLOURS.map((colour, i) => {
      const button = this.button(bar, `${COLOUR_NAMES[i]} (${i + 1})`, "swatch");
      button.style.setProperty("--swatch", `#${colourText(colour)}`);
      button.addEventListener("click", () => this.choose({ colour, width: board.pen.width }));
      return button;
    });
    const chooser = document.createElement("input");
    chooser.type = "color";
    chooser.id = "pen-colour";
    chooser.title = "ほかの色…";
    chooser.setAttribute("aria-label", "ほかの色");
    chooser.addEventListener("input", () => {
      this.choose({ colour: parseInt(chooser.value.slice(1), 16), width: board.pen.width });
    });
    bar.append(chooser);
    this.chooser = chooser;
    this.widthButtons = PEN_WIDTHS.map((width) => {
      const button = this.button(bar, `太さ ${width} ([ ])`, "width");
      button.style.setProperty("--dot", `${Math.min(width + 2, 16)}px`);
      button.addEventListener("click", () => this.choose({ colour: board.pen.colour, width }));
      return button;
    });
    this.current = document.createElement("span");
    this.current.className = "current-pen";
    this.current.setAttribute("aria-live", "polite");
    bar.append(this.current);

    board.canvas.addEventListener("keydown", (event) => {
      if (event.ctrlKey || event.altKey || event.metaKey) return;
      const pen = penAfterKey(event.key, board.pen);
      if (!pen) return;
      event.preventDefault();
      this.choose(pen);
    });
    new ResizeObserver(() => this.showCursor()).observe(board.canvas);
    this.show();
  }

  button(bar, label, kind) {
    const button = document.createElement("button");
    button.type = "button";
    button.className = `pen ${kind}`;
    button.title = label;
    button.setAttribute("aria-label", label);
    button.setAttribute("aria-pressed", "false");
    bar.append(button);
    return button;
  }

  choose(pen) {
    this.board.setPen(pen);
    this.show();
  }

  show() {
    const { colour, width } = this.board.pen;
    this.colourButtons.forEach((button, i) => button.setAttribute("aria-pressed", String(PEN_COLOURS[i] === colour)));
    this.widthButtons.forEach((button, i) => button.setAttribute("aria-pressed", String(PEN_WIDTHS[i] === width)));
    this.chooser.value = `#${colourText(colour).toLowerCase()}`;
    this.current.textContent = `#${colourText(colour)} · ${width}px`;
    this.current.style.setProperty("--swatch", `#${colourText(colour)}`);
    this.showCursor();
  }

  // A ring of the pen's diameter at the canvas's present scale, black inside
  // white so that it shows on any colour; a cross when it would be tiny.
  showCursor() {
    const canvas = this.board.canvas;
    const scale = canvas.getBoundingClientRect().width / canvas.width || 1;
    const diameter = this.board.pen.width * scale;
    if (diameter < 4) {
      canvas.style.cursor = "crosshair";
      return;
    }
    const side = Math.min(Math.ceil(diameter) + 4, 128);
    const r = Math.min(diameter, side - 4) / 2;
    const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="${side}" height="${side}">` +
      `<circle cx="${side / 2}" cy="${side / 2}" r="${r}" fill="none" stroke="white" stroke-width="3"/>` +
      `<circle cx="${side / 2}" cy="${side / 2}" r="${r}" fill="none" stroke="black" stroke-width="1"/></svg>`;
    const half = Math.floor(side / 2);
    canvas.style.cursor = `url("data:image/svg+xml,${encodeURIComponent(svg)}") ${half} ${half}, crosshair`;
  }
}
