// Strokes on the board as the wire carries them: pieces of at most 64
// points, "@DRAW:" followed by "x:y:" for each point; a full piece's last
// point is also the next piece's first, so the pieces join without a gap.

export const MOST_PIECE_POINTS = 64;

export function buildStrokePiece(points) {
  let message = "@DRAW:";
  for (const { x, y } of points) message += `${x}:${y}:`;
  return message;
}

export class PieceError extends Error {}

function notAnInteger(text) {
  return new PieceError(`'${text}' is not a valid integer value`);
}

// The programs' integer reading: leading blanks, then decimal with an
// optional sign, or hexadecimal after "$", "x" or "0x"; a zero byte ends the
// text; a value outside 32 bits is refused.
export function readInteger(text) {
  const zero = text.indexOf("\0");
  const given = zero < 0 ? text : text.slice(0, zero);
  let rest = given.replace(/^ +/, "");
  const hex = /^(\$|x|X|0x|0X)/.exec(rest);
  if (hex) {
    rest = rest.slice(hex[0].length);
    if (!/^[0-9a-fA-F]+$/.test(rest)) throw notAnInteger(given);
    let value = 0;
    for (const digit of rest) {
      // Past 0x0FFFFFFF one more digit would not fit 32 bits.
      if (value > 0x0fffffff) throw notAnInteger(given);
      value = value * 16 + parseInt(digit, 16);
    }
    return value | 0;
  }
  const decimal = /^([-+]?)([0-9]+)$/.exec(rest);
  if (!decimal) throw notAnInteger(given);
  const magnitude = BigInt(decimal[2]);
  const negative = decimal[1] === "-";
  if (magnitude > (negative ? 2147483648n : 2147483647n)) throw notAnInteger(given);
  return Number(negative ? -magnitude : magnitude);
}

function trimText(text) {
  let first = 0;
  let last = text.length;
  while (first < last && text.charCodeAt(first) <= 0x20) first++;
  while (last > first && text.charCodeAt(last - 1) <= 0x20) last--;
  return text.slice(first, last);
}

// Reads a received payload field by field (the text before the next ":",
// trimmed) and hands each point to onPoint as soon as it is read. Two
// points at least, then points until the payload is used up; throws
// PieceError at the first field that does not read, after handing over the
// points before it.
export function readStrokePiece(payload, onPoint) {
  let rest = payload;
  const field = () => {
    const colon = rest.indexOf(":");
    if (colon < 0) return readInteger("");
    const text = trimText(rest.slice(0, colon));
    rest = rest.slice(colon + 1);
    return readInteger(text);
  };
  const point = () => {
    const x = field();
    return { x, y: field() };
  };
  onPoint(point());
  do onPoint(point()); while (rest.length > 0);
}

// One stroke of the pointer: the points of the piece being built. press,
// move and release give the pieces to send (a move gives one when the
// piece is full, the release always gives the last).
export class StrokeBuilder {
  constructor() {
    this.points = [];
  }

  get drawing() {
    return this.points.length > 0;
  }

  // The point the next line starts from.
  get last() {
    return this.points[this.points.length - 1];
  }

  press(point) {
    this.points = [point];
  }

  move(point) {
    if (!this.drawing) return null;
    this.points.push(point);
    if (this.points.length < MOST_PIECE_POINTS) return null;
    const piece = this.points;
    this.points = [point];
    return piece;
  }

  release(point) {
    if (!this.drawing) return null;
    const piece = [...this.points, point];
    this.points = [];
    return piece;
  }
}

// The pen a stroke is drawn with: a colour 0xRRGGBB and a width of 1 to 32
// pixels. The plain pen's pieces go out as "@DRAW:", which every peer
// draws; any other pen's as "@STROKE:" RRGGBB ":" width ":" and the points
// as above, which peers that know only "@DRAW:" ignore.
export const PLAIN_PEN = Object.freeze({ colour: 0x000000, width: 1 });
export const MIN_PEN_WIDTH = 1;
export const MAX_PEN_WIDTH = 32;

export function isPlainPen(pen) {
  return pen.colour === PLAIN_PEN.colour && pen.width === PLAIN_PEN.width;
}

export function colourText(colour) {
  return colour.toString(16).toUpperCase().padStart(6, "0");
}

export function buildStyledPiece(pen, points) {
  let message = `@STROKE:${colourText(pen.colour)}:${pen.width}:`;
  for (const { x, y } of points) message += `${x}:${y}:`;
  return message;
}

// The message for a piece drawn with pen.
export function buildPiece(pen, points) {
  return isPlainPen(pen) ? buildStrokePiece(points) : buildStyledPiece(pen, points);
}

// Reads a received styled payload (the text after "@STROKE:", trimmed) into
// { pen, points }. Throws PieceError at the first thing wrong: a colour
// that is not six upper-case hexadecimal digits, a width that does not read
// or lies outside 1 to 32, a point field that does not read, fewer than two
// points or more than 64.
export function readStyledPiece(payload) {
  const colon = payload.indexOf(":");
  const colourField = colon < 0 ? "" : trimText(payload.slice(0, colon));
  if (!/^[0-9A-F]{6}$/.test(colourField)) throw new PieceError(`'${colourField}' is not a colour`);
  let rest = payload.slice(colon + 1);
  const widthColon = rest.indexOf(":");
  const width = readInteger(widthColon < 0 ? "" : trimText(rest.slice(0, widthColon)));
  if (width < MIN_PEN_WIDTH || width > MAX_PEN_WIDTH) {
    throw new PieceError(`width ${width} is not ${MIN_PEN_WIDTH} to ${MAX_PEN_WIDTH}`);
  }
  rest = rest.slice(widthColon + 1);
  const points = [];
  readStrokePiece(rest, (point) => {
    if (points.length === MOST_PIECE_POINTS) throw new PieceError(`more than ${MOST_PIECE_POINTS} points`);
    points.push(point);
  });
  return { pen: { colour: parseInt(colourField, 16), width }, points };
}

// The tool bar's pens: black, white (the eraser), red, blue, green, yellow,
// orange, purple; the keys 1 to 8 pick them, "[" and "]" step through the
// widths and E picks the eraser. A colour keeps the width and a width keeps
// the colour.
export const PEN_COLOURS = [0x000000, 0xffffff, 0xff0000, 0x0000ff, 0x008000, 0xffd700, 0xff8000, 0x800080];
export const ERASER_COLOUR = 0xffffff;
export const PEN_WIDTHS = [1, 3, 6, 12];

export function penAfterKey(key, pen) {
  if (key.length === 1 && key >= "1" && key <= "8") return { colour: PEN_COLOURS[key - 1], width: pen.width };
  if (key === "[") return { colour: pen.colour, width: [...PEN_WIDTHS].reverse().find((w) => w < pen.width) ?? PEN_WIDTHS[0] };
  if (key === "]") return { colour: pen.colour, width: PEN_WIDTHS.find((w) => w > pen.width) ?? PEN_WIDTHS.at(-1) };
  if (key === "e" || key === "E") return { colour: ERASER_COLOUR, width: pen.width };
  return null;
}
