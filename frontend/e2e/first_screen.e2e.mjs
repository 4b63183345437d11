// The main window's first screen as index.html draws it before any script has run is, pixel for
// pixel (up to the rounding of antialiased edges), the frame the application draws once it is ready, in the light and the dark theme, so the
// markup cannot go stale when the first screen changes; a viewer window draws none of it. In
// headless Chromium against korvanel-devhost:
//   node e2e/first_screen.e2e.mjs <korvanel-devhost> <built front end>
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { checklist, launchChromium, pageUrl, runChecked, shutDown, startDevhost } from "./devhostRun.mjs";

const [devhostBin, distDir] = process.argv.slice(2);
if (!devhostBin || !distDir) {
  console.error("usage: first_screen.e2e.mjs <korvanel-devhost> <dist>");
  process.exit(2);
}
const tmpDir = mkdtempSync(path.join(os.tmpdir(), "korvanel-first-screen-"));
const checks = checklist("e2e first screen");
const { check } = checks;
const isScript = (url) => /\/assets\/[^/]*\.js$/.test(String(url));
const isReadySignal = (request) => request.url().includes(`/invoke/${encodeURIComponent("plugin:event|ready")}`);

/** A page of its own with `theme` stored; with `scripts` false, none of the application's code loads. */
async function openMain(browser, host, theme, scripts) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.addInitScript((t) => localStorage.setItem("theme", t), theme);
  const page = await context.newPage();
  if (!scripts) await page.route(isScript, (route) => route.abort());
  const ready = scripts ? page.waitForRequest(isReadySignal, { timeout: 60000 }) : null;
  await page.goto(host.url, { waitUntil: "load" });
  await ready;
  await page.evaluate(() => document.fonts.ready.then(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))));
  return page;
}

/** How many pixels of two same-sized screenshots differ by more than the rounding of antialiased
 * edges (a few levels, which vary between two paints of the same frame); decoded in `page`. */
function differingPixels(page, a, b) {
  return page.evaluate(
    async ([a, b]) => {
      const pixels = async (png) => {
        const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${png}`)).blob());
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const context = canvas.getContext("2d");
        context.drawImage(bitmap, 0, 0);
        return context.getImageData(0, 0, bitmap.width, bitmap.height);
      };
      const [x, y] = await Promise.all([pixels(a), pixels(b)]);
      if (x.width !== y.width || x.height !== y.height) return x.data.length;
      let differing = 0;
      for (let i = 0; i < x.data.length; i += 4)
        if ([0, 1, 2].some((c) => Math.abs(x.data[i + c] - y.data[i + c]) > 8)) differing += 1;
      return differing;
    },
    [a.toString("base64"), b.toString("base64")],
  );
}

let host;
let browser;
await runChecked(
  checks,
  async () => {
    host = await startDevhost(devhostBin, distDir, { XDG_DATA_HOME: path.join(tmpDir, "data") }, true);
    browser = await launchChromium();
    for (const theme of ["light", "dark"]) {
      const still = await openMain(browser, host, theme, false);
      const staticShot = await still.screenshot({ animations: "disabled" });
      const staticFrame = await still.evaluate(() => ({
        welcome: !!document.querySelector('.kv-welcome-card[aria-label="Welcome"]'),
        testIds: document.querySelectorAll("[data-testid]").length,
        theme: document.documentElement.className,
        app: "__KORVANEL_STORE__" in globalThis,
      }));
      const live = await openMain(browser, host, theme, true);
      await live.mouse.move(1279, 799);
      const liveShot = await live.screenshot({ animations: "disabled" });
      const differing = await differingPixels(live, staticShot, liveShot);
      const same = differing === 0;
      if (!same) {
        writeFileSync(path.join(os.tmpdir(), `korvanel-first-screen-static-${theme}.png`), staticShot);
        writeFileSync(path.join(os.tmpdir(), `korvanel-first-screen-ready-${theme}.png`), liveShot);
      }
      check(
        `${theme}: the static first frame shows the welcome screen in the stored theme with no script of the application run, and no test ids`,
        staticFrame.welcome && staticFrame.theme === theme && !staticFrame.app && staticFrame.testIds === 0,
        JSON.stringify(staticFrame),
      );
      check(`${theme}: the static first frame is the ready application's frame, pixel for pixel`, same, `${differing} pixels differ; both shots written to ${os.tmpdir()}`);
      await still.context().close();
      await live.context().close();
    }

    const viewer = await browser.newContext({ viewport: { width: 1000, height: 700 } });
    const page = await viewer.newPage();
    await page.route(isScript, (route) => route.abort());
    await page.goto(pageUrl(host, "index.html?mode=viewer"), { waitUntil: "load" });
    const drawn = await page.evaluate(() => document.getElementById("root").childElementCount);
    check("a viewer window's static frame draws none of the main window", drawn === 0, `${drawn} elements in #root`);
    await viewer.close();
  },
  async () => {
    await shutDown(browser, host);
    rmSync(tmpDir, { recursive: true, force: true });
  },
);
