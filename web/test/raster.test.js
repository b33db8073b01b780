import { test } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { drawLine, drawStyledLine, makePicture, clearPicture, PEN_BLACK } from "../raster.js";
import { readStrokePiece, readStyledPiece } from "../stroke.js";

const cases = JSON.parse(readFileSync(new URL("../../tests/data/board_cases.json", import.meta.url))).cases;

function apply(picture, message) {
  if (message.startsWith("@CLR:")) return clearPicture(picture);
  if (message.startsWith("@STROKE:")) {
    // A styled piece is drawn whole or not at all.
    let piece;
    try {
      piece = readStyledPiece(message.slice(8).trim());
    } catch {
      return;
    }
    for (let i = 1; i < piece.points.length; i++) {
      drawStyledLine(picture, piece.points[i - 1], piece.points[i], piece.pen);
    }
    return;
  }
  assert.ok(message.startsWith("@DRAW:"), message);
  let pen = null;
  try {
    readStrokePiece(message.slice(6).trim(), (point) => {
      if (pen) drawLine(picture, pen, point);
      pen = point;
    });
  } catch {
    // The lines before the bad field stay, which is what the case checks.
  }
}

// SHA-256 of the pixels as R, G, B, A bytes, row by row.
function digest(picture) {
  const rgba = new Uint8Array(picture.pixels.buffer);
  return createHash("sha256").update(rgba).digest("hex");
}

function blackPixels(picture) {
  const black = [];
  picture.pixels.forEach((pixel, i) => {
    if (pixel === PEN_BLACK) black.push([i % picture.width, Math.floor(i / picture.width)]);
  });
  return black;
}

for (const testCase of cases) {
  test(`board case: ${testCase.name}`, () => {
    const picture = makePicture();
    for (const message of testCase.messages) apply(picture, message);
    if (testCase.black) {
      const order = (a, b) => a[1] - b[1] || a[0] - b[0];
      assert.deepEqual(blackPixels(picture).sort(order), [...testCase.black].sort(order));
    }
    if (testCase.sha256 !== undefined) assert.equal(digest(picture), testCase.sha256);
  });
}

test("every step sets the pixel nearest the true line", () => {
  // Against the rule written plainly, for short lines in every direction.
  for (let dx = -9; dx <= 9; dx++) {
    for (let dy = -9; dy <= 9; dy++) {
      const picture = makePicture(40, 40);
      drawLine(picture, { x: 20, y: 20 }, { x: 20 + dx, y: 20 + dy });
      const expected = [];
      const major = Math.max(Math.abs(dx), Math.abs(dy));
      const xMajor = Math.abs(dx) >= Math.abs(dy);
      for (let i = 0; i < major; i++) {
        const minorLength = Math.abs(xMajor ? dy : dx);
        const k = Math.floor((2 * i * minorLength + major) / (2 * major));
        const along = i * Math.sign(xMajor ? dx : dy);
        const across = k * Math.sign(xMajor ? dy : dx);
        expected.push(xMajor ? [20 + along, 20 + across] : [20 + across, 20 + along]);
      }
      const black = blackPixels(picture).map(String).sort();
      assert.deepEqual(black, expected.map(String).sort(), `${dx},${dy}`);
    }
  }
});
