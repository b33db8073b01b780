import { test } from "node:test";
import assert from "node:assert/strict";
import { buildPiece, readStyledPiece, penAfterKey, PLAIN_PEN } from "../stroke.js";

const point = (x, y) => ({ x, y });
const row = (count) => Array.from({ length: count }, (_, i) => `${i}:0:`).join("");

test("a plain pen's piece is @DRAW:, any other pen's @STROKE: with colour and width", () => {
  const cases = [
    ["plain", PLAIN_PEN, "@DRAW:10:20:-3:7:"],
    ["red six", { colour: 0xff0000, width: 6 }, "@STROKE:FF0000:6:10:20:-3:7:"],
    ["leading zeros kept", { colour: 0x00a0b0, width: 12 }, "@STROKE:00A0B0:12:10:20:-3:7:"],
    ["black but wide", { colour: 0x000000, width: 3 }, "@STROKE:000000:3:10:20:-3:7:"],
    ["the eraser", { colour: 0xffffff, width: 1 }, "@STROKE:FFFFFF:1:10:20:-3:7:"],
  ];
  for (const [name, pen, message] of cases) {
    assert.equal(buildPiece(pen, [point(10, 20), point(-3, 7)]), message, name);
  }
});

test("a styled payload reads when well formed and names its first fault", () => {
  const cases = [
    ["two points", "FF0000:6:1:2:3:4:", null, { colour: 0xff0000, width: 6 }, 2],
    ["blanks around fields", " 0000FF : 1 :\t1:2: 3 :4:", null, { colour: 0x0000ff, width: 1 }, 2],
    ["hexadecimal width", "800080:$C:$A:0x0B:1:1:", null, { colour: 0x800080, width: 12 }, 2],
    ["64 points", "008000:3:" + row(64), null, { colour: 0x008000, width: 3 }, 64],
    ["lower-case colour", "ff0000:6:1:2:3:4:", "'ff0000' is not a colour"],
    ["five digits", "FF000:6:1:2:3:4:", "'FF000' is not a colour"],
    ["not hexadecimal", "FG0000:6:1:2:3:4:", "'FG0000' is not a colour"],
    ["empty payload", "", "'' is not a colour"],
    ["colour alone", "FF0000", "'' is not a colour"],
    ["width 0", "FF0000:0:1:2:3:4:", "width 0 is not 1 to 32"],
    ["width 33", "FF0000:33:1:2:3:4:", "width 33 is not 1 to 32"],
    ["width not a number", "FF0000:six:1:2:3:4:", "'six' is not a valid integer value"],
    ["width missing", "FF0000:", "'' is not a valid integer value"],
    ["single point", "FF0000:6:1:2:", "'' is not a valid integer value"],
    ["junk after a number", "FF0000:6:1:2:3:4x:", "'4x' is not a valid integer value"],
    ["65 points", "FF0000:6:" + row(65), "more than 64 points"],
  ];
  for (const [name, payload, error, pen, count] of cases) {
    if (error) {
      assert.throws(() => readStyledPiece(payload), { message: error }, name);
    } else {
      const piece = readStyledPiece(payload);
      assert.deepEqual(piece.pen, pen, name);
      assert.equal(piece.points.length, count, name);
    }
  }
});

test("keys pick colours, widths and the eraser", () => {
  const cases = [
    ["3 is red", "3", { colour: 0x000000, width: 6 }, { colour: 0xff0000, width: 6 }],
    ["8 is purple", "8", { colour: 0x000000, width: 1 }, { colour: 0x800080, width: 1 }],
    ["E is the eraser", "E", { colour: 0x0000ff, width: 12 }, { colour: 0xffffff, width: 12 }],
    ["] widens", "]", { colour: 0, width: 1 }, { colour: 0, width: 3 }],
    ["] stops at 12", "]", { colour: 0, width: 12 }, { colour: 0, width: 12 }],
    ["[ narrows", "[", { colour: 0, width: 12 }, { colour: 0, width: 6 }],
    ["[ stops at 1", "[", { colour: 0, width: 1 }, { colour: 0, width: 1 }],
    ["[ from an unlisted width", "[", { colour: 0, width: 4 }, { colour: 0, width: 3 }],
    ["9 is nothing", "9", { colour: 0, width: 1 }, null],
    ["a letter is nothing", "r", { colour: 0, width: 1 }, null],
  ];
  for (const [name, key, before, after] of cases) assert.deepEqual(penAfterKey(key, before), after, name);
});
