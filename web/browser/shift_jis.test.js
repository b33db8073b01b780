// Shift-JIS in the browser against the desktop program's converter: every
// code reads as the same character, and the page's encoding table sends
// each character as the same code.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { openServedPage } from "./chromium.js";

const folder = fileURLToPath(new URL("../", import.meta.url));
const table = readFileSync(new URL("../../tests/data/cp932_table.txt", import.meta.url), "utf8")
  .trim().split("\n").map((line) => line.split(" "));

let page;
let stop;
before(async () => {
  ({ page, stop } = await openServedPage(folder));
});
after(async () => stop?.());

test("every code reads as the desktop program reads it", async () => {
  const decoded = await page.evaluate(async (codes) => {
    const { shiftJisCodes } = await import("/shift_jis.js");
    const decoder = new TextDecoder("shift_jis");
    const bytesOf = new Map(shiftJisCodes().map(([code, bytes]) => [code, bytes]));
    return codes.map((code) => decoder.decode(new Uint8Array(bytesOf.get(parseInt(code, 16)))).codePointAt(0));
  }, table.map(([code]) => code));
  const differing = [];
  table.forEach(([code, character], i) => {
    const expected = character === "-" ? 0xfffd : parseInt(character, 16);
    if (decoded[i] !== expected) differing.push(`${code}: ${character} here, ${decoded[i].toString(16)} in Chromium`);
  });
  assert.deepEqual(differing, []);
});

test("the page's table sends every character as the desktop program does, and nothing more", async () => {
  const sent = new Map(await page.evaluate(async () => {
    const { ShiftJis } = await import("/shift_jis.js");
    return [...new ShiftJis().table].map(([c, code]) => [c.toString(16).toUpperCase().padStart(4, "0"), code]);
  }));
  const expected = new Map();
  for (const [, character, code] of table) if (code !== "-") expected.set(character, parseInt(code, 16));
  const differing = [];
  for (const [character, code] of expected) {
    if (sent.get(character) !== code) differing.push(`U+${character}: ${code.toString(16)} here, ${sent.get(character)?.toString(16)} on the page`);
  }
  for (const character of sent.keys()) if (!expected.has(character)) differing.push(`U+${character} only on the page`);
  assert.deepEqual(differing, []);
});
