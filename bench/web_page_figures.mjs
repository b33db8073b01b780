// Figures of the web page in a real room on loopback, and its screenshots:
//   YORIBA_HOST_PROGRAM=build/yoriba-host \
//   YORIBA_RESERVE_PORT=build/tests/web_page/yoriba_reserve_port \
//   node bench/web_page_figures.mjs [SCREENSHOT_FOLDER]
// Prints the time from opening the page to its first line, the page's
// weight, the tab's memory after 5,000 entries and the drawing latency
// from one page's pointer to the other page's pixels.
import { startChromium } from "../web/browser/chromium.js";
import { startRoom, PlainGuest, waitFor } from "../web/browser/room.js";

const screenshots = process.argv[2];
const room = await startRoom();
const browser = await startChromium({ viewport: { width: 1280, height: 800 } });
const guest = await PlainGuest.join(room.port, "plain");

async function open(nickname, viewport) {
  const page = await browser.context.newPage();
  if (viewport) await page.setViewportSize(viewport);
  await page.goto(room.url);
  await page.fill("#nickname", nickname);
  await page.click("#join");
  await waitFor(async () => (await page.locator("#log .entry").count()) > 0, "the first line");
  return page;
}

try {
  const weight = (await (await fetch(room.url)).arrayBuffer()).byteLength;
  console.log(`page weight: ${weight} bytes`);

  // Opening to the first line: the page is loaded and joined at once, and
  // the first entry's arrival is taken on the page's own clock.
  const timings = [];
  for (let i = 0; i < 5; i++) {
    const page = await browser.context.newPage();
    await page.addInitScript(() => {
      new MutationObserver((_, observer) => {
        if (document.querySelector("#log .entry")) {
          window.firstLineAt = performance.now();
          observer.disconnect();
        }
      }).observe(document, { subtree: true, childList: true });
    });
    await page.goto(room.url);
    await page.click("#join");
    timings.push(await waitFor(() => page.evaluate(() => window.firstLineAt), "the first line"));
    await page.close();
  }
  timings.sort((a, b) => a - b);
  console.log(`opening to first line: median ${timings[2].toFixed(0)} ms (of ${timings.map((t) => t.toFixed(0)).join(", ")})`);

  const first = await open("一");
  const second = await open("二");

  // Drawing latency: a short stroke's release on the first page to its
  // pixels on the second, looked at from here every few milliseconds.
  const latencies = [];
  const box = await first.locator("#board").boundingBox();
  for (let i = 0; i < 10; i++) {
    const y = 20 + i * 10;
    const at = (x) => ({ x: box.x + ((x + 0.5) * box.width) / 640, y: box.y + ((y + 0.5) * box.height) / 480 });
    await first.mouse.move(at(100).x, at(100).y);
    await first.mouse.down();
    await first.mouse.move(at(140).x, at(140).y);
    const start = performance.now();
    await first.mouse.up();
    await waitFor(() => second.evaluate((y) =>
      document.getElementById("board").getContext("2d").getImageData(100, y, 1, 1).data[0] === 0, y), "the stroke");
    latencies.push(performance.now() - start);
  }
  latencies.sort((a, b) => a - b);
  console.log(`drawing latency, release to the other page's pixels seen: median ${latencies[5].toFixed(1)} ms, most ${latencies[9].toFixed(1)} ms`);

  if (screenshots) {
    const desktop = await open("ゲスト");
    guest.send(Buffer.from([0x82, 0xe2, 0x82, 0xa0, 0x81, 0x49])); // やあ！
    const box = await desktop.locator("#board").boundingBox();
    await desktop.mouse.move(box.x + 60, box.y + 200);
    await desktop.mouse.down();
    for (let i = 0; i <= 60; i++) await desktop.mouse.move(box.x + 60 + i * 7, box.y + 200 + 80 * Math.sin(i / 6));
    await desktop.mouse.up();
    await desktop.fill("#text", "こんにちは 😀");
    await desktop.press("#text", "Shift+Enter");
    await waitFor(async () => (await desktop.locator("#log").innerText()).includes("こんにちは 😀"), "the greeting");
    await desktop.screenshot({ path: `${screenshots}/web-desktop.png` });
    const phone = await open("スマホ", { width: 360, height: 740 });
    await phone.fill("#text", "電車から 🚃");
    await phone.click("#send");
    await waitFor(async () => (await phone.locator("#log").innerText()).includes("電車から 🚃"), "the phone's line");
    await phone.screenshot({ path: `${screenshots}/web-phone.png` });
  }
  // Memory after 5,000 entries from the plain guest.
  for (let i = 0; i < 5000; i++) guest.send(`line ${i} ${"x".repeat(40)}`);
  await waitFor(() => first.evaluate(() => document.getElementById("log").lastElementChild?.textContent.includes("line 4999")), "5,000 entries", 120000);
  const session = await first.context().newCDPSession(first);
  await session.send("HeapProfiler.collectGarbage");
  await session.send("Performance.enable");
  const metrics = Object.fromEntries((await session.send("Performance.getMetrics")).metrics.map((m) => [m.name, m.value]));
  console.log(`after 5,000 entries: JS heap ${(metrics.JSHeapUsedSize / 1048576).toFixed(1)} MiB, ${metrics.Nodes} DOM nodes, log entries ${await first.locator("#log .entry").count()}`);

} finally {
  guest.close();
  await browser.stop();
  await room.stop();
}
