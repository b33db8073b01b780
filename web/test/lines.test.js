import { test } from "node:test";
import assert from "node:assert/strict";
import { LineCutter, MAX_LINE_LENGTH, lineBytes } from "../lines.js";

const bytes = (text) => Uint8Array.from(Buffer.from(text, "latin1"));
const texts = (lines) => lines.map((line) => Buffer.from(line).toString("latin1"));

test("lines end at LF and lose one CR before it", () => {
  const cutter = new LineCutter();
  assert.deepEqual(texts(cutter.push(bytes("ab\r\ncd\nef\r\r\n\r\n"))), ["ab", "cd", "ef\r", ""]);
  assert.deepEqual(texts(cutter.push(bytes("a\rb\n"))), ["a\rb"]);
});

test("lines cut anywhere come out whole, a CR LF split included", () => {
  const stream = bytes("Zm9v\r\nYmFy\r\n\r\nZg==\r\n");
  for (let size = 1; size <= stream.length; size++) {
    const cutter = new LineCutter();
    const lines = [];
    for (let at = 0; at < stream.length; at += size) lines.push(...cutter.push(stream.subarray(at, at + size)));
    assert.deepEqual(texts(lines), ["Zm9v", "YmFy", "", "Zg=="], `pieces of ${size}`);
  }
});

test("a line over the limit is dropped and reading goes on", () => {
  const fits = "A".repeat(MAX_LINE_LENGTH - 1) + "\r\n";
  const tooLong = "A".repeat(MAX_LINE_LENGTH + 1) + "\n";
  const cutter = new LineCutter();
  assert.deepEqual(cutter.push(bytes(fits)).map((line) => line.length), [MAX_LINE_LENGTH - 1]);
  assert.deepEqual(cutter.push(bytes(tooLong.slice(0, 10000))), []);
  assert.deepEqual(texts(cutter.push(bytes(tooLong.slice(10000) + "Zg==\r\n"))), ["Zg=="]);
  // Exactly the limit before the LF, the CR counted, is still a line.
  assert.equal(cutter.push(bytes("B".repeat(MAX_LINE_LENGTH) + "\n")).length, 1);
});

test("a sent line is its Base64 text and CR LF", () => {
  assert.deepEqual(texts([lineBytes("Zg==")]), ["Zg==\r\n"]);
});
