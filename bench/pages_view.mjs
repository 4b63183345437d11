// The pages view of a 500-page PDF in headless Chromium against korvanel-devhost: time from
// opening the view to its first thumbnails on screen, and what the page holds after scrolling to
// the last page, against the list view of the same PDF (no images).
//   node bench/pages_view.mjs <korvanel-devhost> <front end> <fixture folder> <runs>
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { launchChromium, shutDown, startDevhost } from "../frontend/e2e/devhostRun.mjs";

const [devhostBin, distDir, fixtureDir, runsArg] = process.argv.slice(2);
const runs = Number(runsArg ?? 7);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const tmp = mkdtempSync(path.join(os.tmpdir(), "kv-pages-bench-"));
// 500 letter sheets: the 100-page plan set five times over.
const plan = path.join(fixtureDir, "export_plan100.pdf");
const big = path.join(tmp, "plan500.pdf");
execFileSync("qpdf", ["--empty", "--pages", plan, plan, plan, plan, plan, "--", big]);

let host;
let browser;
let failed = false;
try {
  host = await startDevhost(devhostBin, distDir, { XDG_DATA_HOME: path.join(tmp, "data") }, true);
  browser = await launchChromium();
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  await page.goto(host.url);
  await page.waitForSelector('[data-testid="app-layout"]', { timeout: 20000 });
  const pages = await page.evaluate(async (file) => {
    const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().createProject("Bench");
    const added = await s().uploadPdfs([{ path: file, name: "plan500.pdf" }]);
    if (!added.ok) throw new Error(added.error);
    // Text extraction of 500 pages would compete with what is measured: let it finish.
    while (s().currentProject.pdfs[0].ingestionStatus === "processing") await new Promise((r) => setTimeout(r, 100));
    return s().currentProject.pdfs[0].pageCount;
  }, big);

  /** Opens the pages view in `mode`: ms until its first rows, or its visible thumbnails, are drawn. */
  const openView = (mode) =>
    page.evaluate(async (mode) => {
      const s = () => globalThis.__KORVANEL_STORE__.getState();
      s().setSidebarView("tools");
      s().setPageViewMode(mode);
      await new Promise(requestAnimationFrame);
      const started = performance.now();
      s().setSidebarView("pages");
      const ready = () => {
        if (mode === "list") return document.querySelectorAll(".kv-page-item").length > 0;
        const pane = document.querySelector(".kv-sidebar-content")?.getBoundingClientRect();
        const cards = [...document.querySelectorAll(".kv-thumb-card")].filter((c) => pane && c.getBoundingClientRect().top < pane.bottom);
        return cards.length > 0 && cards.every((c) => c.querySelector("img")?.complete && c.querySelector("img").naturalWidth > 0);
      };
      while (!ready()) await new Promise((r) => setTimeout(r, 2));
      await new Promise(requestAnimationFrame);
      return performance.now() - started;
    }, mode);

  /** Scrolls the view to its end, waiting for images near the view; what the page holds then. */
  const scrollToEnd = async () => {
    await page.evaluate(async () => {
      const pane = document.querySelector(".kv-sidebar-content");
      while (pane.scrollTop + pane.clientHeight < pane.scrollHeight - 1) {
        pane.scrollTop += pane.clientHeight;
        await new Promise((r) => setTimeout(r, 30));
      }
      const loading = () => [...document.querySelectorAll(".kv-thumb-card img")].some((i) => !i.complete);
      while (loading()) await new Promise((r) => setTimeout(r, 20));
    });
    await cdp.send("HeapProfiler.collectGarbage");
    const { metrics } = await cdp.send("Performance.getMetrics");
    const m = Object.fromEntries(metrics.map((x) => [x.name, x.value]));
    const images = await page.evaluate(() => {
      const imgs = [...document.querySelectorAll(".kv-thumb-card img")];
      return { count: imgs.length, decodedMb: imgs.reduce((n, i) => n + i.naturalWidth * i.naturalHeight * 4, 0) / 2 ** 20 };
    });
    return { heapMb: m.JSHeapUsedSize / 2 ** 20, nodes: m.Nodes, images };
  };

  const listMs = [];
  const thumbMs = [];
  let coldThumbMs = null;
  for (let i = 0; i < runs; i++) {
    listMs.push(await openView("list"));
    const t = await openView("thumbnail");
    if (i === 0) coldThumbMs = t;
    else thumbMs.push(t);
  }
  await openView("list");
  const list = await scrollToEnd();
  await openView("thumbnail");
  const grid = await scrollToEnd();
  console.log(`${pages} pages: list view's first rows ${median(listMs).toFixed(0)} ms; thumbnail view's visible thumbnails ${coldThumbMs.toFixed(0)} ms cold, ${median(thumbMs).toFixed(0)} ms again (goal <= 300 ms)`);
  console.log(`after scrolling to the last page: list ${list.heapMb.toFixed(1)} MB JS heap, ${list.nodes} DOM nodes; thumbnails ${grid.heapMb.toFixed(1)} MB JS heap, ${grid.nodes} DOM nodes, ${grid.images.count} images of ${grid.images.decodedMb.toFixed(1)} MB decoded (goal: small and flat)`);
} catch (e) {
  failed = true;
  console.error("bench: pages view failed:", e?.stack ?? e);
} finally {
  await shutDown(browser, host);
  rmSync(tmp, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
