// Frame time while panning a page with 2,000 markups against the same page with none, in headless
// Chromium against korvanel-devhost: the letter fixture in a project, the view panned for a fixed
// number of animation frames through the page canvas's own setView, at the fitted view (the whole
// page and every markup on screen).
//   node bench/canvas_pan_frames.mjs <korvanel-devhost> <benchmark front end> <fixture folder>
// Chromium runs without its frame-rate limit, so a frame's interval is what the frame costs rather
// than the display's 16.7 ms; that cost includes the GPU process's, software GL where there is no GPU.
import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { launchChromium, shutDown, startDevhost } from "../frontend/e2e/devhostRun.mjs";

const [devhostBin, distDir, fixtureDir] = process.argv.slice(2);
const FRAMES = 120;
const WARM_UP_FRAMES = 30;
const ZOOM_FRAMES = 16;
const MARKUPS = 2000;

const percentile = (xs, p) => {
  const sorted = [...xs].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
};

async function waitFor(page, fn, arg, what, timeout = 20000) {
  try {
    await page.waitForFunction(fn, arg, { timeout, polling: 50 });
  } catch {
    throw new Error(`timed out waiting for ${what}`);
  }
}

/** The current page drawn, idle, and the native mirror holding `count` markups for it. */
async function settled(page, count) {
  await waitFor(page, () => {
    const c = globalThis.__KORVANEL_PAGE_CANVAS__;
    return c && c.shownPage() === globalThis.__KORVANEL_STORE__.getState().currentPageId && !c.isLoading();
  }, null, "the page to show");
  await waitFor(
    page,
    async (n) => {
      const id = globalThis.__KORVANEL_STORE__.getState().currentPageId;
      return (await globalThis.__KORVANEL_SHELL__.invoke("get_all_markups", { pageId: id })).length === n;
    },
    count,
    `the native store to hold ${count} markups`,
  );
}

/** Pans `frames` animation frames, out and back, and answers each frame's interval and the main
 * thread's time in its animation-frame callbacks: a first callback is asked for before setView
 * asks for the canvas's render and redraw passes, and the next step's after them. */
function pan(page, frames, zoom = false) {
  return page.evaluate(
    ({ frames, zoom }) =>
      new Promise((resolve) => {
        const c = globalThis.__KORVANEL_PAGE_CANVAS__;
        const start = c.getView();
        const intervals = [];
        const work = [];
        let last = null;
        let began = 0;
        let k = 0;
        const begin = () => {
          began = performance.now();
        };
        const step = (ts) => {
          if (last !== null) {
            intervals.push(ts - last);
            work.push(performance.now() - began);
          }
          last = ts;
          if (k === frames) {
            c.setView(start);
            return resolve({ intervals, work });
          }
          requestAnimationFrame(begin);
          // 5 px a frame to one side and back, drifting down and up: every frame moves the view.
          const offset = (k < frames / 2 ? k : frames - k) * 5;
          // Zooming: 0.4 % a frame about the top-left corner, so every frame redraws every markup.
          if (zoom) c.setView({ scale: start.scale * (1 + offset * 0.0008), x: start.x, y: start.y });
          else c.setView({ scale: start.scale, x: start.x + offset, y: start.y + offset / 2 });
          k++;
          requestAnimationFrame(step);
        };
        requestAnimationFrame(step);
      }),
    { frames, zoom },
  );
}

/** A short unmeasured pan, then the measured one. */
async function measure(page, zoom = false) {
  // Zoom frames are few: each one draws every markup.
  await pan(page, zoom ? 4 : WARM_UP_FRAMES, zoom);
  const { intervals, work } = await pan(page, zoom ? ZOOM_FRAMES : FRAMES, zoom);
  return {
    median: percentile(intervals, 0.5),
    p95: percentile(intervals, 0.95),
    workMedian: percentile(work, 0.5),
    workP95: percentile(work, 0.95),
  };
}

/** Areas, linear runs and counts in equal thirds on a grid over the page, added one by one
 * through the store's addMarkup as the tools do. */
function addMarkups(page, n) {
  return page.evaluate(async (n) => {
    const s = () => globalThis.__KORVANEL_STORE__.getState();
    const pageId = s().currentPageId;
    // The letter page is 612 x 792 points, 3 world units a point.
    const cols = 40;
    const rows = Math.ceil(n / cols);
    const cellW = 1836 / cols;
    const cellH = 2376 / rows;
    const types = ["area", "linear", "count"];
    for (let i = 0; i < n; i++) {
      const type = types[i % types.length];
      const x = (i % cols) * cellW + cellW * 0.1;
      const y = Math.floor(i / cols) * cellH + cellH * 0.1;
      const w = cellW * 0.8;
      const h = cellH * 0.8;
      const paths =
        type === "area"
          ? [[{ x, y }, { x: x + w, y }, { x: x + w, y: y + h }, { x: x + w * 0.3, y: y + h }, { x, y: y + h * 0.6 }]]
          : type === "linear"
            ? [[{ x, y: y + h }, { x: x + w * 0.4, y }, { x: x + w, y: y + h * 0.5 }]]
            : [[{ x: x + w * 0.2, y: y + h * 0.2 }, { x: x + w * 0.8, y: y + h * 0.3 }, { x: x + w * 0.5, y: y + h * 0.8 }]];
      const properties = { ...structuredClone(s().toolDefaults[type]), ...(type === "count" ? { count: 3 } : { value: 12.5 }) };
      s().addMarkup({ id: crypto.randomUUID(), type, pageId, paths, properties });
      if (i % 100 === 99) await new Promise((r) => setTimeout(r, 0));
    }
    return (s().currentProject.markups[pageId] ?? []).length;
  }, n);
}

const ms = (x) => `${x.toFixed(1)} ms`;
const tmpDir = mkdtempSync(path.join(os.tmpdir(), "korvanel-pan-"));
let host;
let browser;
let failed = false;
try {
  host = await startDevhost(devhostBin, distDir, { XDG_DATA_HOME: path.join(tmpDir, "data") }, true);
  browser = await launchChromium(["--disable-frame-rate-limit", "--disable-gpu-vsync"]);
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(host.url);
  await page.waitForSelector('[data-testid="app-layout"]', { timeout: 20000 });
  const added = await page.evaluate(async (p) => {
    const s = globalThis.__KORVANEL_STORE__.getState();
    s.createProject("Pan Bench");
    return globalThis.__KORVANEL_STORE__.getState().uploadPdfs([{ path: p, name: "letter.pdf" }]);
  }, path.join(fixtureDir, "letter.pdf"));
  if (!added.ok) throw new Error(`the fixture PDF was not added: ${JSON.stringify(added)}`);

  await settled(page, 0);
  const none = await measure(page);
  const noneZoom = await measure(page, true);
  const count = await addMarkups(page, MARKUPS);
  if (count !== MARKUPS) throw new Error(`the page holds ${count} markups, not ${MARKUPS}`);
  await settled(page, MARKUPS);
  const many = await measure(page);
  const manyZoom = await measure(page, true);
  if (errors.length) throw new Error(`page errors: ${errors.join(" | ")}`);

  const gl = await page.evaluate(() => {
    const c = document.createElement("canvas").getContext("webgl2");
    const info = c?.getExtension("WEBGL_debug_renderer_info");
    return info ? c.getParameter(info.UNMASKED_RENDERER_WEBGL) : "unknown";
  });
  const frames = `${FRAMES} frames`;
  console.log(`GL: ${gl}`);
  console.log(`no markups: frame median ${ms(none.median)}, p95 ${ms(none.p95)} (main thread median ${ms(none.workMedian)}, p95 ${ms(none.workP95)}; ${frames})`);
  console.log(`${MARKUPS.toLocaleString("en")} markups: frame median ${ms(many.median)}, p95 ${ms(many.p95)} (main thread median ${ms(many.workMedian)}, p95 ${ms(many.workP95)}; ${frames})`);
  console.log(
    `2,000 markups / none: median ${(many.median / none.median).toFixed(2)}x, p95 ${(many.p95 / none.p95).toFixed(2)}x (goal: within 2x)`,
  );
  console.log(
    `zooming (every markup redrawn each frame): no markups median ${ms(noneZoom.median)}, 2,000 markups median ${ms(manyZoom.median)} (main thread ${ms(manyZoom.workMedian)}), ${(manyZoom.median / noneZoom.median).toFixed(2)}x`,
  );
} catch (e) {
  failed = true;
  console.error("bench: canvas pan frames failed:", e?.stack ?? e);
} finally {
  await shutDown(browser, host);
  rmSync(tmpDir, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
