import { test } from "node:test";
import assert from "node:assert/strict";
import { showCharacterReferences, reshapesText } from "../references.js";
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

test("the reshaping characters are the controls, format characters and separators", () => {
  for (const c of [0x00, 0x1f, 0x7f, 0x9f, 0x200e, 0x202e, 0x2066, 0xfeff, 0xe0041]) assert.ok(reshapesText(c), c);
  for (const c of [0x20, 0xa0, 0xe9, 0x1f600, 0x3042]) assert.ok(!reshapesText(c), c);
});
