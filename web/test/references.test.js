import { test } from "node:test";
import assert from "node:assert/strict";
import { showCharacterReferences, showsNothing } from "../references.js";
import { buildShiftJisTable } from "../shift_jis.js";

// Node's decoder agrees with the browsers' on every character above ASCII,
// which is all the rule asks about.
const table = buildShiftJisTable(new TextDecoder("shift_jis"));
const hasForm = (c) => c < 0x80 || table.has(c);

test("references to characters Shift-JIS cannot carry are shown as the characters", () => {
  const cases = [
    ["&#128512;", "😀"],
    ["a&#128512;b&#233;c", "a😀béc"],
    ["&#9731;&#9731;", "☃☃"],
    ["&#0128512;", "😀"],
  ];
  for (const [written, shown] of cases) assert.equal(showCharacterReferences(written, hasForm), shown, written);
});

test("every other reference-like text stays as it was written", () => {
  const kept = [
    "&#12354;", // あ has a Shift-JIS form
    "&#65;", // ASCII
    "&#10;", "&#8238;", "&#8206;", "&#173;", "&#65279;", "&#8232;", // controls, format, separators
    "&#55357;", // a surrogate
    "&#1114112;", // beyond the last code point
    "&#00000065;", // eight digits
    "&#128512", "&#;", "&#x1F600;", "&#", "&&#128512x;",
  ];
  for (const written of kept) assert.equal(showCharacterReferences(written, hasForm), written, written);
});

test("characters that show nothing: controls, format, blanks, marks, ignorables, unassigned", () => {
  const nothing = [
    0x00, 0x1f, 0x7f, 0x9f, // controls
    0x200e, 0x202e, 0x2066, 0xfeff, 0xe0041, // bidirectional and format, a tag
    0x20, 0xa0, 0x3000, 0x2028, // blanks and separators
    0x0301, 0x034f, 0x0e31, // combining marks, the grapheme joiner
    0xfe00, 0xe0100, 0x3164, 0x115f, // variation selectors, Hangul fillers
    0x2800, // the blank Braille pattern
    0x0378, // unassigned
  ];
  for (const c of nothing) assert.ok(showsNothing(c), c.toString(16));
  for (const c of [0x41, 0xe9, 0x1f600, 0x3042, 0x795e, 0x2603]) assert.ok(!showsNothing(c), c.toString(16));
});

test("a reference to a character that shows nothing stays as it was written", () => {
  for (const written of ["神&#917760;の声", "神&#65024;の声", "神の&#847;声", "神の声&#12644;", "observer&#65024;"]) {
    assert.equal(showCharacterReferences(written, hasForm), written, written);
  }
});
