// The board's line rule: from a start point up to, not including, its end
// point, one pixel per step along the longer axis, the other axis at
// round(i * minor / major) with halves rounded up. Points far outside the
// picture cost no more than the part of the line inside it.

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

// Offsets counted along one axis in the line's direction that land inside
// the picture.
function insideRange(start, direction, extent) {
  return direction > 0 ? [-start, extent - 1 - start] : [start - (extent - 1), start];
}

// Minor offset k and error term of step i, in closed form: k = floor((2iA +
// M) / 2M). BigInt keeps the products of 32-bit differences exact.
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

export function drawLine(picture, from, to, colour = PEN_BLACK) {
  const dx = to.x - from.x;
  const dy = to.y - from.y;
  if (dx === 0 && dy === 0) return;
  const xMajor = Math.abs(dx) >= Math.abs(dy);
  const majorLength = Math.abs(xMajor ? dx : dy);
  const minorLength = Math.abs(xMajor ? dy : dx);
  const xAxis = { start: from.x, direction: dx < 0 ? -1 : 1, extent: picture.width };
  const yAxis = { start: from.y, direction: dy < 0 ? -1 : 1, extent: picture.height };
  const major = xMajor ? xAxis : yAxis;
  const minor = xMajor ? yAxis : xAxis;

  const [majorLow, majorHigh] = insideRange(major.start, major.direction, major.extent);
  const first = Math.max(majorLow, 0);
  const last = Math.min(majorHigh, majorLength - 1);
  if (first > last) return;

  const [kLow, kHigh] = insideRange(minor.start, minor.direction, minor.extent);
  const atFirst = stateAt(first, minorLength, majorLength);
  const atLast = stateAt(last, minorLength, majorLength);
  if (atLast.k < kLow || atFirst.k > kHigh) return;
  const begin = kLow <= atFirst.k ? 0 : stepsToRise(atFirst, kLow - atFirst.k, minorLength, majorLength);
  const end = kHigh >= atLast.k
    ? last - first
    : stepsToRise(atFirst, kHigh + 1 - atFirst.k, minorLength, majorLength) - 1;

  const advanced = atFirst.rem + 2 * minorLength * begin;
  let rem = advanced % (2 * majorLength);
  const k = atFirst.k + Math.floor(advanced / (2 * majorLength));
  const majorPos = major.start + major.direction * (first + begin);
  const minorPos = minor.start + minor.direction * k;
  const x = xMajor ? majorPos : minorPos;
  const y = xMajor ? minorPos : majorPos;

  const { pixels, width } = picture;
  const majorStride = (xMajor ? 1 : width) * major.direction;
  const minorStride = (xMajor ? width : 1) * minor.direction;
  let offset = y * width + x;
  for (let step = begin; step <= end; step++) {
    pixels[offset] = colour;
    offset += majorStride;
    rem += 2 * minorLength;
    if (rem >= 2 * majorLength) {
      rem -= 2 * majorLength;
      offset += minorStride;
    }
  }
}

export function clearPicture(picture) {
  picture.pixels.fill(PAPER_WHITE);
}
