// The page's canvas against the desktop program's board: the shared picture
// cases drawn through the page's own board give the same pixels, read back
// from the canvas.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { openServedPage } from "./chromium.js";

const folder = fileURLToPath(new URL("../", import.meta.url));
const cases = JSON.parse(readFileSync(new URL("../../tests/data/board_cases.json", import.meta.url))).cases;

let page;
let stop;
before(async () => {
  ({ page, stop } = await openServedPage(folder));
});
after(async () => stop?.());

test("the shared picture cases give the same pixels on the canvas", async () => {
  for (const testCase of cases) {
    const base64 = await page.evaluate(async (messages) => {
      const { BoardView } = await import("/board_view.js");
      const canvas = document.createElement("canvas");
      canvas.width = 640;
      canvas.height = 480;
      const board = new BoardView(canvas, () => {});
      for (const message of messages) {
        try {
          if (message.startsWith("@CLR:")) board.clear();
          else if (message.startsWith("@STROKE:")) board.drawStyledPiece(message.slice(8).trim());
          else board.drawPiece(message.slice(6).trim());
        } catch {
          // What a bad piece leaves is what the case checks.
        }
      }
      board.paint();
      // Handed over as Base64: an array of 1.2 million numbers is slow to pass.
      const rgba = canvas.getContext("2d").getImageData(0, 0, 640, 480).data;
      let binary = "";
      for (let i = 0; i < rgba.length; i += 0x8000) binary += String.fromCharCode(...rgba.subarray(i, i + 0x8000));
      return btoa(binary);
    }, testCase.messages);
    const pixels = Uint8Array.from(Buffer.from(base64, "base64"));
    if (testCase.sha256) {
      assert.equal(createHash("sha256").update(pixels).digest("hex"), testCase.sha256, testCase.name);
    } else {
      const black = [];
      for (let i = 0; i < pixels.length; i += 4) {
        if (pixels[i] === 0 && pixels[i + 1] === 0 && pixels[i + 2] === 0 && pixels[i + 3] === 255) black.push([(i / 4) % 640, Math.floor(i / 4 / 640)]);
      }
      const order = (a, b) => a[1] - b[1] || a[0] - b[0];
      assert.deepEqual(black.sort(order), [...testCase.black].sort(order), testCase.name);
    }
  }
});
