import { test } from "node:test";
import assert from "node:assert/strict";
import { encodeBase64, decodeBase64 } from "../base64.js";

const bytes = (text) => Uint8Array.from(Buffer.from(text, "latin1"));
const text = (data) => Buffer.from(data).toString("latin1");

test("the RFC's vectors hold both ways", () => {
  const vectors = [["", ""], ["f", "Zg=="], ["fo", "Zm8="], ["foo", "Zm9v"], ["foob", "Zm9vYg=="],
    ["fooba", "Zm9vYmE="], ["foobar", "Zm9vYmFy"], ["\0", "AA=="]];
  for (const [plain, encoded] of vectors) {
    assert.equal(encodeBase64(bytes(plain)), encoded);
    assert.equal(text(decodeBase64(bytes(encoded))), plain);
  }
});

test("decoding is as loose as the programs' and no looser", () => {
  const decoded = [["Zg==Zg==", "ff"], ["Zm8=Zm9v", "fofoo"], ["Zh==", "f"], ["A===", ""],
    ["AB=x", "\0"], ["AB=!", "\0"]];
  for (const [encoded, plain] of decoded) assert.equal(text(decodeBase64(bytes(encoded))), plain, encoded);
  const failures = [["=Zm9", 'unexpected "="'], ["Z!==", "unexpected code($21)"], ["Zm9vYg", "unexpected size"],
    ["Zg\r\n", "unexpected code($0D)"], ["Zg Z", "unexpected code($20)"], ["Zm\x829", "unexpected code($82)"],
    ["Z!9vYg", "unexpected code($21)"]];
  for (const [encoded, message] of failures) {
    assert.throws(() => decodeBase64(bytes(encoded)), { message }, JSON.stringify(encoded));
  }
});

test("every length and byte value goes through and comes back", () => {
  for (let n = 0; n < 300; n++) {
    const data = Uint8Array.from({ length: n }, (_, i) => (i * 97 + n) & 0xff);
    const encoded = encodeBase64(data);
    assert.equal(encoded.length, 4 * Math.ceil(n / 3));
    assert.equal(encoded, Buffer.from(data).toString("base64"));
    assert.deepEqual(decodeBase64(bytes(encoded)), data);
  }
});
