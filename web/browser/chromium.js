// Debian's Chromium, headless, for the page's tests: never a browser
// downloaded for the tests, a fresh profile each time, nothing sent
// anywhere but to the test's own pages.
import { chromium } from "playwright-core";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, extname } from "node:path";

const CHROMIUM_FLAGS = [
  "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync",
];

// Starts Chromium on a fresh profile (its --user-data-dir); gives the browser context and a function that ends it
// and removes its profile.
export async function startChromium(options = {}) {
  const profile = mkdtempSync(join(tmpdir(), "yoriba-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: CHROMIUM_FLAGS,
    ...options,
  });
  const stop = async () => {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  };
  return { context, stop };
}

const TYPES = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml" };

// Chromium with the page's folder at http://page.test/ and a tab open on
// it: the tab and a function that ends the browser.
export async function openServedPage(folder) {
  const browser = await startChromium();
  try {
    await serveFolder(browser.context, folder);
    const page = await browser.context.newPage();
    await page.goto("http://page.test/");
    return { page, stop: browser.stop };
  } catch (error) {
    await browser.stop();
    throw error;
  }
}

// Answers requests to http://page.test/ from the page's folder, so that its
// modules load one by one without any server.
async function serveFolder(context, folder) {
  await context.route("http://page.test/**", (route) => {
    const path = new URL(route.request().url()).pathname;
    const file = join(folder, path === "/" ? "index.html" : path);
    try {
      route.fulfill({ status: 200, contentType: TYPES[extname(file)], body: readFileSync(file) });
    } catch {
      route.fulfill({ status: 404, body: "" });
    }
  });
}
