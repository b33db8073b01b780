// The page in a real room: two pages and a plain TCP guest in one room of
// the headless host, on a desktop-sized and on a phone-sized viewport.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { startChromium } from "./chromium.js";
import { startRoom, PlainGuest, waitFor } from "./room.js";
import { drawLine, makePicture } from "../raster.js";
import { readStrokePiece } from "../stroke.js";

const SJIS_YAA = Buffer.from([0x82, 0xe2, 0x82, 0xa0]); // やあ

function pictureDigest(pixels) {
  return createHash("sha256").update(pixels).digest("hex");
}

// The picture the given messages make on a white board, by the line rule.
function expectedDigest(messages) {
  const picture = makePicture();
  for (const message of messages) {
    let pen = null;
    readStrokePiece(message.slice("@DRAW:".length).trim(), (point) => {
      if (pen) drawLine(picture, pen, point);
      pen = point;
    });
  }
  return pictureDigest(new Uint8Array(picture.pixels.buffer));
}

// Hashed in the page: the pixels themselves are too many to hand over on
// every look.
async function canvasDigest(page) {
  return page.evaluate(async () => {
    const canvas = document.getElementById("board");
    const rgba = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", rgba));
    return Array.from(digest, (byte) => byte.toString(16).padStart(2, "0")).join("");
  });
}

async function waitForPicture(page, digest, what) {
  await waitFor(async () => (await canvasDigest(page)) === digest, what);
}

async function openPage(context, room, nickname, { phone = false } = {}) {
  const page = await context.newPage();
  if (phone) await page.setViewportSize({ width: 360, height: 740 });
  await page.goto(room.url);
  await page.fill("#nickname", nickname);
  await page.press("#nickname", "Enter");
  await waitFor(async () => (await page.locator("#roster li").allTextContents()).includes(nickname), `${nickname} in the roster`);
  return page;
}

async function logText(page) {
  return page.locator("#log").innerText();
}

// Screen position of a board pixel, wherever the canvas is scaled to.
async function screenPoint(page, x, y) {
  const box = await page.locator("#board").boundingBox();
  return { x: box.x + ((x + 0.5) * box.width) / 640, y: box.y + ((y + 0.5) * box.height) / 480 };
}

async function drawWithMouse(page, points) {
  const first = await screenPoint(page, points[0].x, points[0].y);
  await page.mouse.move(first.x, first.y);
  await page.mouse.down();
  for (const point of points.slice(1)) {
    const at = await screenPoint(page, point.x, point.y);
    await page.mouse.move(at.x, at.y);
  }
  await page.mouse.up();
}

// A finger on the board; the page must draw and not scroll.
async function drawWithFinger(page, points) {
  // Touches go to the tab in front.
  await page.bringToFront();
  const session = await page.context().newCDPSession(page);
  const touch = async (type, point) => {
    const at = point ? await screenPoint(page, point.x, point.y) : null;
    await session.send("Input.dispatchTouchEvent", { type, touchPoints: at ? [{ x: at.x, y: at.y }] : [] });
  };
  await touch("touchStart", points[0]);
  for (const point of points.slice(1)) await touch("touchMove", point);
  await touch("touchEnd", null);
  await session.detach();
}

const stroke = Array.from({ length: 150 }, (_, i) => ({ x: 40 + i * 3, y: 60 + Math.round(40 * Math.sin(i / 12)) }));

for (const viewport of ["desktop", "phone"]) {
  test(`two pages and a plain guest in one room, ${viewport}`, async (t) => {
    const phone = viewport === "phone";
    const room = await startRoom();
    const browser = await startChromium(phone
      ? { viewport: { width: 360, height: 740 }, hasTouch: true, isMobile: true }
      : { viewport: { width: 1280, height: 800 } });
    const guest = await PlainGuest.join(room.port, "plain");
    try {
      const first = await openPage(browser.context, room, "ページ一", { phone });
      const second = await openPage(browser.context, room, "ページ二", { phone });

      await t.test("the roster names everyone on both pages", async () => {
        for (const page of [first, second]) {
          await waitFor(async () => (await page.locator("#roster li").allTextContents()).join(",") === "plain,ページ一,ページ二",
            "the whole roster");
        }
      });

      await t.test("the page offers the program's invite link", async () => {
        assert.match(await first.getAttribute("#open-program", "href"), /^yoriba:/);
        assert.equal(await first.isVisible("#plain-note"), true);
      });

      await t.test("chat goes both ways, an emoji as a reference on the wire", async () => {
        await first.fill("#text", "こんにちは 😀");
        if (phone) await first.tap("#send");
        else await first.press("#text", "Shift+Enter");
        await waitFor(() => guest.read().some((text) => text.includes("ページ一") && text.endsWith("\r\nこんにちは &#128512;\r\n")),
          "the text at the plain guest");
        await waitFor(async () => (await logText(second)).includes("こんにちは 😀"), "the text on the other page");
        assert.equal(await first.inputValue("#text"), "");
        guest.send(SJIS_YAA);
        for (const page of [first, second]) await waitFor(async () => (await logText(page)).includes("やあ"), "the guest's text");
      });

      await t.test("a stroke on one page reaches the plain guest as pieces and the other page as pixels", async () => {
        if (phone) for (const page of [first, second]) await page.tap("#tab-board");
        const scrolled = await first.evaluate(() => window.scrollY);
        if (phone) await drawWithFinger(first, stroke);
        else await drawWithMouse(first, stroke);
        await waitFor(() => guest.pieces().length > 0, "pieces at the plain guest");
        // Until the release's piece has come, the pictures differ.
        await waitFor(async () => {
          const digest = expectedDigest(guest.pieces());
          return (await canvasDigest(first)) === digest && (await canvasDigest(second)) === digest;
        }, "the same pixels on both pages and from the guest's pieces");
        assert.ok(guest.pieces().every((piece) => piece.split(":").length - 2 <= 128), "no piece over 64 points");
        assert.equal(await first.evaluate(() => window.scrollY), scrolled);
      });

      await t.test("a piece from the plain guest lands on both canvases", async () => {
        const before = guest.pieces();
        guest.send("@DRAW:5:470:600:10:620:470:");
        const digest = expectedDigest([...before, "@DRAW:5:470:600:10:620:470:"]);
        for (const page of [first, second]) await waitForPicture(page, digest, `the guest's piece (${before.length} pieces before)`);
      });

      await t.test("a page that joins late sees the board", async () => {
        const late = await openPage(browser.context, room, "遅刻", { phone });
        await waitForPicture(late, await canvasDigest(first), "the board's history");
        await late.close();
      });

      await t.test("clearing asks first, then clears everyone's board", async () => {
        const white = expectedDigest([]);
        const clears = () => guest.read().filter((text) => text.startsWith("@CLR:")).length;
        await first.click("#clear");
        assert.equal(await first.isVisible("#clear-dialog"), true);
        assert.match(await first.locator("#clear-dialog").innerText(), /みんなのﾎﾜｲﾄﾎﾞｰﾄﾞを消しますか？/);
        await first.click("#clear-dialog button[value=cancel]");
        assert.notEqual(await canvasDigest(first), white);
        await first.click("#clear");
        await first.click("#clear-dialog button[value=ok]");
        await waitFor(() => clears() === 1, "the clear at the plain guest");
        for (const page of [first, second]) await waitForPicture(page, white, "a white board");
      });

      await t.test("when the host stops, the pages say so and offer to join again", async () => {
        if (phone) await first.tap("#tab-message");
        await first.fill("#text", "書きかけ");
        await room.stop();
        for (const page of [first, second]) {
          await waitFor(async () => (await logText(page)).includes("ホストとの接続が切れました"), "the connection-lost line");
          await waitFor(() => page.isVisible("#join"), "the join button again");
        }
        assert.equal(await first.inputValue("#text"), "書きかけ");
      });
    } finally {
      guest.close();
      await browser.stop();
      await room.stop();
    }
  });
}
