// The board on the page: a 640 × 480 canvas whose pixels are the board's,
// drawn with the board's own line rule, and strokes taken from mouse, pen
// or finger.

import { drawLine, drawStyledLine, makePicture, clearPicture, BOARD_WIDTH, BOARD_HEIGHT } from "./raster.js";
import { StrokeBuilder, readStrokePiece, readStyledPiece, isPlainPen, PLAIN_PEN } from "./stroke.js";

export class BoardView {
  // sendPiece(pen, points) is called with each finished piece of a local
  // stroke; a stroke keeps the pen it was started with.
  constructor(canvas, sendPiece) {
    this.canvas = canvas;
    this.context = canvas.getContext("2d");
    this.image = this.context.createImageData(BOARD_WIDTH, BOARD_HEIGHT);
    this.picture = makePicture();
    // The picture's pixels are the canvas image's bytes, read as 32-bit
    // words.
    this.picture.pixels = new Uint32Array(this.image.data.buffer);
    clearPicture(this.picture);
    this.sendPiece = sendPiece;
    this.stroke = new StrokeBuilder();
    this.pen = PLAIN_PEN;
    this.strokePen = PLAIN_PEN;
    this.strokePointer = null;
    this.paintPending = false;
    this.paint();
    this.listen();
  }

  paint() {
    this.paintPending = false;
    this.context.putImageData(this.image, 0, 0);
  }

  // Pixels change at once; the canvas shows them at the next frame.
  changed() {
    if (this.paintPending) return;
    this.paintPending = true;
    requestAnimationFrame(() => this.paint());
  }

  clear() {
    clearPicture(this.picture);
    this.changed();
  }

  // A received piece's payload. Throws at the first field that does not
  // read; the lines before it stay.
  drawPiece(payload) {
    let pen = null;
    try {
      readStrokePiece(payload, (point) => {
        if (pen) drawLine(this.picture, pen, point);
        pen = point;
      });
    } finally {
      this.changed();
    }
  }

  // A received styled payload: drawn whole, or not at all when it does not
  // read (throws PieceError then).
  drawStyledPiece(payload) {
    const { pen, points } = readStyledPiece(payload);
    for (let i = 1; i < points.length; i++) drawStyledLine(this.picture, points[i - 1], points[i], pen);
    this.changed();
  }

  // The pen for the next stroke.
  setPen(pen) {
    this.pen = pen;
  }

  // The board pixel under a pointer event, wherever the canvas is scaled
  // to; outside the board the positions go on past its edges.
  boardPoint(event) {
    const box = this.canvas.getBoundingClientRect();
    return {
      x: Math.floor(((event.clientX - box.left) * BOARD_WIDTH) / box.width),
      y: Math.floor(((event.clientY - box.top) * BOARD_HEIGHT) / box.height),
    };
  }

  lineTo(point) {
    const last = this.stroke.last;
    // The plain pen leaves the end point for the next line, as every peer
    // draws "@DRAW:"; a styled pen draws both ends with its disc.
    if (isPlainPen(this.strokePen)) drawLine(this.picture, last, point);
    else drawStyledLine(this.picture, last, point, this.strokePen);
    this.changed();
  }

  listen() {
    const canvas = this.canvas;
    canvas.addEventListener("pointerdown", (event) => {
      if (event.button !== 0 || this.strokePointer !== null) return;
      event.preventDefault();
      canvas.setPointerCapture(event.pointerId);
      this.strokePointer = event.pointerId;
      this.strokePen = this.pen;
      canvas.focus({ preventScroll: true });
      this.stroke.press(this.boardPoint(event));
    });
    canvas.addEventListener("pointermove", (event) => {
      if (event.pointerId !== this.strokePointer) return;
      // Every position the pointer passed, not only the last of a frame.
      const moves = event.getCoalescedEvents ? event.getCoalescedEvents() : [];
      for (const move of moves.length > 0 ? moves : [event]) {
        const point = this.boardPoint(move);
        this.lineTo(point);
        const piece = this.stroke.move(point);
        if (piece) this.sendPiece(this.strokePen, piece);
      }
    });
    const release = (event) => {
      if (event.pointerId !== this.strokePointer) return;
      this.strokePointer = null;
      // A cancelled pointer has no position of its own: the stroke ends
      // where it was last seen.
      const point = event.type === "pointercancel" ? this.stroke.last : this.boardPoint(event);
      this.lineTo(point);
      this.sendPiece(this.strokePen, this.stroke.release(point));
    };
    canvas.addEventListener("pointerup", release);
    canvas.addEventListener("pointercancel", release);
  }

  savePng(name) {
    this.paint();
    this.canvas.toBlob((blob) => downloadBlob(blob, name), "image/png");
  }
}

export function downloadBlob(blob, name) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}
