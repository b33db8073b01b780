// The board's line rule: one pixel per step along the longer axis, the
// other axis at round(i * minor / major) with halves rounded up. A plain
// line runs from its start point up to, not including, its end point; a
// styled one includes both and stamps the pen's disc at each step. Points
// far outside the picture cost no more than the part of the line inside it.

export const BOARD_WIDTH = 640;
export const BOARD_HEIGHT = 480;
export const PEN_BLACK = 0xff000000;
export const PAPER_WHITE = 0xffffffff;

// Pixel (x, y) of a picture { width, height, pixels: Uint32Array } is
// pixels[y * width + x]; colours are as a canvas's pixels read through a
// Uint32Array on a little-endian machine (0xAABBGGRR).
export function makePicture(width = BOARD_WIDTH, height = BOARD_HEIGHT) {
  return { width, height, pixels: new Uint32Array(width * height).fill(PAPER_WHITE) };
}

// Offsets counted along one axis in the line's direction that land within
// [low, high].
function insideRange(start, direction, low, high) {
  return direction > 0 ? [low - start, high - start] : [start - high, start - low];
}

// Minor offset k and error term of step i (i <= M), in closed form: k =
// floor((2iA + M) / 2M). BigInt keeps the products of 32-bit differences
// exact.
function stateAt(i, minorLength, majorLength) {
  const product = BigInt(i) * BigInt(minorLength);
  const major = BigInt(majorLength);
  let k = Number(product / major);
  let rem = Number(2n * (product % major) + major);
  if (rem >= 2 * majorLength) {
    rem -= 2 * majorLength;
    k++;
  }
  return { k, rem };
}

// Steps after `from` until k has grown by `rise`.
function stepsToRise(from, rise, minorLength, majorLength) {
  const needed = 2 * majorLength * rise - from.rem;
  return Math.ceil(needed / (2 * minorLength));
}

// Calls visit(x, y) for each step of the line whose pixel lies within
// [xLow, xHigh] x [yLow, yHigh], in order from the start: steps 0 .. M-1,
// or 0 .. M with the end point included.
function walkLine(from, to, includeEnd, xLow, xHigh, yLow, yHigh, visit) {
  const dx = to.x - from.x;
  const dy = to.y - from.y;
  if (dx === 0 && dy === 0) {
    if (includeEnd && from.x >= xLow && from.x <= xHigh && from.y >= yLow && from.y <= yHigh) visit(from.x, from.y);
    return;
  }
  const xMajor = Math.abs(dx) >= Math.abs(dy);
  const majorLength = Math.abs(xMajor ? dx : dy);
  const minorLength = Math.abs(xMajor ? dy : dx);
  const xAxis = { start: from.x, direction: dx < 0 ? -1 : 1, low: xLow, high: xHigh };
  const yAxis = { start: from.y, direction: dy < 0 ? -1 : 1, low: yLow, high: yHigh };
  const major = xMajor ? xAxis : yAxis;
  const minor = xMajor ? yAxis : xAxis;

  const [majorLow, majorHigh] = insideRange(major.start, major.direction, major.low, major.high);
  const first = Math.max(majorLow, 0);
  const last = Math.min(majorHigh, includeEnd ? majorLength : majorLength - 1);
  if (first > last) return;

  const [kLow, kHigh] = insideRange(minor.start, minor.direction, minor.low, minor.high);
  const atFirst = stateAt(first, minorLength, majorLength);
  const atLast = stateAt(last, minorLength, majorLength);
  if (atLast.k < kLow || atFirst.k > kHigh) return;
  const begin = kLow <= atFirst.k ? 0 : stepsToRise(atFirst, kLow - atFirst.k, minorLength, majorLength);
  const end = kHigh >= atLast.k
    ? last - first
    : stepsToRise(atFirst, kHigh + 1 - atFirst.k, minorLength, majorLength) - 1;

  const advanced = atFirst.rem + 2 * minorLength * begin;
  let rem = advanced % (2 * majorLength);
  let majorPos = major.start + major.direction * (first + begin);
  let minorPos = minor.start + minor.direction * (atFirst.k + Math.floor(advanced / (2 * majorLength)));
  for (let step = begin; step <= end; step++) {
    if (xMajor) visit(majorPos, minorPos);
    else visit(minorPos, majorPos);
    majorPos += major.direction;
    rem += 2 * minorLength;
    if (rem >= 2 * majorLength) {
      rem -= 2 * majorLength;
      minorPos += minor.direction;
    }
  }
}

export function drawLine(picture, from, to, colour = PEN_BLACK) {
  const { pixels, width, height } = picture;
  walkLine(from, to, false, 0, width - 1, 0, height - 1, (x, y) => {
    pixels[y * width + x] = colour;
  });
}

// The pen's disc, as the desktop program states it: the pixel (dx, dy) away
// from the disc's centre pixel is in the disc of width w exactly when
// (2dx + e)^2 + (2dy + e)^2 <= w^2, with e = 1 for even w and 0 for odd w
// (odd widths centre on the pixel, even ones on its top-left corner).
export function inPenDisc(width, dx, dy) {
  const even = width % 2 === 0 ? 1 : 0;
  const u = 2 * dx + even;
  const v = 2 * dy + even;
  return u * u + v * v <= width * width;
}

// A colour 0xRRGGBB as a picture pixel (0xAABBGGRR), opaque.
export function pixelOfColour(colour) {
  return (0xff000000 | ((colour & 0xff) << 16) | (colour & 0xff00) | ((colour >> 16) & 0xff)) >>> 0;
}

const discRowsByWidth = new Map();

// For each dy from -(w >> 1) to (w - 1) >> 1, the dx range inside the disc.
function discRows(width) {
  let rows = discRowsByWidth.get(width);
  if (rows) return rows;
  rows = [];
  for (let dy = -(width >> 1); dy <= (width - 1) >> 1; dy++) {
    let first = 0;
    let last = -1;
    for (let dx = -(width >> 1); dx <= (width - 1) >> 1; dx++) {
      if (!inPenDisc(width, dx, dy)) continue;
      if (first > last) first = dx;
      last = dx;
    }
    rows.push({ first, last });
  }
  discRowsByWidth.set(width, rows);
  return rows;
}

// The styled line: every step from start to end, both included, with the
// pen's disc ({ colour: 0xRRGGBB, width: 1 to 32 }) stamped at each; a line
// from a point to itself is a dot.
export function drawStyledLine(picture, from, to, pen) {
  const { pixels, width, height } = picture;
  const rows = discRows(pen.width);
  const low = -(pen.width >> 1);
  const high = (pen.width - 1) >> 1;
  const colour = pixelOfColour(pen.colour);
  // Only line pixels whose disc reaches into the picture.
  walkLine(from, to, true, -high, width - 1 - low, -high, height - 1 - low, (x, y) => {
    for (let i = 0; i < rows.length; i++) {
      const rowY = y + low + i;
      if (rowY < 0 || rowY >= height) continue;
      const first = Math.max(x + rows[i].first, 0);
      const last = Math.min(x + rows[i].last, width - 1);
      if (first <= last) pixels.fill(colour, rowY * width + first, rowY * width + last + 1);
    }
  });
}

export function clearPicture(picture) {
  picture.pixels.fill(PAPER_WHITE);
}
