import { test } from "node:test";
import assert from "node:assert/strict";
import { buildStrokePiece, readStrokePiece, readInteger, StrokeBuilder } from "../stroke.js";

const point = (x, y) => ({ x, y });

test("a piece is each point's x and y, each followed by a colon", () => {
  assert.equal(buildStrokePiece([point(10, 20), point(-3, 7)]), "@DRAW:10:20:-3:7:");
});

test("a press and a release without a move send two equal points", () => {
  const stroke = new StrokeBuilder();
  stroke.press(point(5, 5));
  assert.deepEqual(stroke.release(point(5, 5)), [point(5, 5), point(5, 5)]);
  assert.equal(stroke.drawing, false);
});

test("pieces of 64 points share their joining point", () => {
  const run = (moves) => {
    const stroke = new StrokeBuilder();
    const pieces = [];
    stroke.press(point(0, 0));
    for (let i = 1; i <= moves; i++) {
      const piece = stroke.move(point(i, -i));
      if (piece) pieces.push(piece);
    }
    pieces.push(stroke.release(point(1000, 1000)));
    return pieces;
  };
  const sixtyThree = run(63);
  assert.deepEqual(sixtyThree.map((piece) => piece.length), [64, 2]);
  assert.deepEqual(sixtyThree[1][0], point(63, -63));
  assert.deepEqual(run(62).map((piece) => piece.length), [64]);
  const long = run(200);
  assert.deepEqual(long.map((piece) => piece.length), [64, 64, 64, 13]);
  for (let i = 1; i < long.length; i++) assert.deepEqual(long[i][0], long[i - 1][63]);
});

test("moves and releases without a press do nothing; a new press drops the old piece", () => {
  const stroke = new StrokeBuilder();
  assert.equal(stroke.move(point(1, 1)), null);
  assert.equal(stroke.release(point(1, 1)), null);
  stroke.press(point(0, 0));
  stroke.move(point(1, 1));
  stroke.press(point(9, 9));
  assert.deepEqual(stroke.release(point(8, 8)), [point(9, 9), point(8, 8)]);
});

test("a received piece reads field by field and stops at the first bad one", () => {
  const read = (payload) => {
    const points = [];
    let error = null;
    try {
      readStrokePiece(payload, (p) => points.push([p.x, p.y]));
    } catch (e) {
      error = e.message;
    }
    return { points, error };
  };
  assert.deepEqual(read("1:2:3:4:"), { points: [[1, 2], [3, 4]], error: null });
  assert.deepEqual(read(" 1 : 2 :3:4:"), { points: [[1, 2], [3, 4]], error: null });
  assert.deepEqual(read("1:2:3:"), { points: [[1, 2]], error: "'' is not a valid integer value" });
  assert.deepEqual(read("1:2:3:4"), { points: [[1, 2]], error: "'' is not a valid integer value" });
  assert.deepEqual(read(""), { points: [], error: "'' is not a valid integer value" });
  assert.deepEqual(read("1:2:"), { points: [[1, 2]], error: "'' is not a valid integer value" });
  assert.deepEqual(read("1:2:a:4:"), { points: [[1, 2]], error: "'a' is not a valid integer value" });
});

test("integers read as the programs read them", () => {
  const values = [["0", 0], ["-0", 0], ["+12", 12], ["  7", 7], ["2147483647", 2147483647],
    ["-2147483648", -2147483648], ["$ff", 255], ["x10", 16], ["0X1f", 31], ["0xFFFFFFFF", -1],
    ["0x000000001", 1], ["12\0junk", 12], ["007", 7]];
  for (const [text, value] of values) assert.equal(readInteger(text), value, JSON.stringify(text));
  for (const text of ["", " ", "-", "2147483648", "-2147483649", "0x", "0x100000000", "1 ", "1.5", "0x-1", "١"]) {
    assert.throws(() => readInteger(text), { message: `'${text}' is not a valid integer value` }, JSON.stringify(text));
  }
});
