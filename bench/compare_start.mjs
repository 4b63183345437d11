// Starting a page comparison of two 36 x 24 in sheets in headless Chromium against
// korvanel-devhost: time from startCompare until the overlay is on screen, and the longest
// main-thread task meanwhile, against loading the second sheet alone on the page canvas.
// Each run uses fresh copies of the sheet, so the native side renders each overlay page anew.
// A few more runs under Chromium's performance trace tell the page's own work from the frame's
// commit waiting for the (software) GPU process.
//   node bench/compare_start.mjs <korvanel-devhost> <front end> <fixture folder> <runs>
import path from "node:path";
import { launchChromium, shutDown, startDevhost } from "../frontend/e2e/devhostRun.mjs";
import { mainThreadBlocks, startTrace } from "./mainThreadTrace.mjs";

const [devhostBin, distDir, fixtureDir, runsArg] = process.argv.slice(2);
const runs = Number(runsArg ?? 5);
const sheet = path.resolve(fixtureDir, "dense_sheet.pdf");
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

let host;
let browser;
let failed = false;
try {
  host = await startDevhost(devhostBin, distDir, {}, true);
  browser = await launchChromium();
  const page = await browser.newPage({ viewport: { width: 1600, height: 900 } });
  await page.goto(host.url);
  await page.waitForSelector('[data-testid="app-layout"]', { timeout: 20000 });
  await page.evaluate(() => {
    // The longest task since the last reset; tasks under 50 ms are not reported by the browser.
    globalThis.__BENCH_LONGEST__ = 0;
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) globalThis.__BENCH_LONGEST__ = Math.max(globalThis.__BENCH_LONGEST__, e.duration);
    }).observe({ type: "longtask", buffered: false });
  });
  const alone = [];
  const compare = [];
  const longest = [];
  const aloneLongest = [];
  const oneRun = (i) =>
    page.evaluate(async ({ file, i }) => {
      const s = () => globalThis.__KORVANEL_STORE__.getState();
      const c = () => globalThis.__KORVANEL_PAGE_CANVAS__;
      const frame = () => new Promise((res) => requestAnimationFrame(() => requestAnimationFrame(res)));
      const until = async (ok) => {
        for (const end = performance.now() + 60000; !ok(); await new Promise((res) => setTimeout(res, 5)))
          if (performance.now() > end) throw new Error("timed out");
      };
      s().createProject(`Compare bench ${i}`);
      await s().uploadPdfs(["a", "b", "c"].map((n) => ({ path: file, name: `${n}.pdf` })));
      const [a, b, second] = s().currentProject.pdfs.map((p) => `${p.id}:0`);
      const shown = (id) => c()?.shownPage() === id && !c().isLoading();
      s().setCurrentPageId(a);
      await until(() => shown(a));
      await frame();
      globalThis.__BENCH_LONGEST__ = 0;
      let started = performance.now();
      performance.mark("alone-start");
      s().setCurrentPageId(second);
      await until(() => shown(second));
      await frame();
      performance.mark("alone-end");
      const aloneMs = performance.now() - started;
      const aloneLongestMs = globalThis.__BENCH_LONGEST__;
      s().setCurrentPageId(a);
      await until(() => shown(a));
      await frame();
      globalThis.__BENCH_LONGEST__ = 0;
      started = performance.now();
      performance.mark("compare-start");
      s().startCompare(b);
      await until(() => !c().isCompareLoading() && document.querySelector('[data-testid="compare-panel"]'));
      await frame();
      performance.mark("compare-end");
      const compareMs = performance.now() - started;
      const longestMs = globalThis.__BENCH_LONGEST__;
      s().stopCompare();
      return { aloneMs, compareMs, longestMs, aloneLongestMs };
    }, { file: sheet, i });
  for (let i = -1; i < runs; i++) {
    const r = await oneRun(i);
    if (i < 0) continue;
    alone.push(r.aloneMs);
    compare.push(r.compareMs);
    longest.push(r.longestMs);
    aloneLongest.push(r.aloneLongestMs);
  }
  const a = median(alone);
  const c = median(compare);
  const worst = Math.max(...longest);
  const task = (ms) => (ms ? `${ms.toFixed(0)} ms` : "none of 50 ms or more");
  console.log(`36 x 24 in sheets: overlay on screen ${c.toFixed(0)} ms, the second sheet alone ${a.toFixed(0)} ms, ratio ${(c / a).toFixed(2)}x (goal <= 1.5x)`);
  console.log(`  longest main-thread task while comparing starts: ${task(worst)} (goal: none over 50 ms); while the sheet loads alone: ${task(Math.max(...aloneLongest))}`);
  const traced = Math.min(runs, 3);
  const trace = await startTrace(page);
  for (let i = 0; i < traced; i++) await oneRun(runs + i);
  const events = await trace.stop();
  const worstOf = (blocks) => blocks.reduce((w, b) => (b.ms > w.ms ? b : w), { ms: 0, gpuMs: 0, ownMs: 0 });
  const summary = (from, to) => {
    const blocks = mainThreadBlocks(events, from, to);
    const w = worstOf(blocks);
    const own = Math.max(0, ...blocks.map((b) => b.ownMs));
    return `longest ${w.ms.toFixed(0)} ms (${w.gpuMs.toFixed(0)} ms of it the frame's commit waiting for the GPU process), longest less such waits ${own.toFixed(0)} ms`;
  };
  console.log(`  traced, ${traced} runs: while comparing starts: ${summary("compare-start", "compare-end")}; while the sheet loads alone: ${summary("alone-start", "alone-end")}`);
} catch (e) {
  failed = true;
  console.error("compare benchmark failed:", e);
} finally {
  await shutDown(browser, host);
}
process.exit(failed ? 1 : 0);
