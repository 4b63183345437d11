// The search field and batch rename against the native calls alone, in headless Chromium against
// korvanel-devhost:
//   node bench/finding_panels.mjs <korvanel-devhost> <front end> <fixture folder> <runs>
// (a) a 6-letter query typed into the search field over a 500-page ingested PDF, timed from the
//     Enter that starts the search (the 400 ms pause skipped) to its highlights in the store and its
//     snippets in the list, against `search_index` alone through the dev host (goal <= 1.5x);
// (b) batch rename of 200 pages, from the box set to every name in the table, against the same 200
//     `extract_region_text` calls one after another (goal <= 1.2x).
import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { launchChromium, shutDown, startDevhost } from "../frontend/e2e/devhostRun.mjs";

const [devhostBin, distDir, fixtureDir, runsArg] = process.argv.slice(2);
const runs = Number(runsArg ?? 7);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => `${x.toFixed(1)} ms`;
const QUERY = "layout";

async function waitFor(page, fn, arg, what, timeout = 60000) {
  try {
    await page.waitForFunction(fn, arg, { timeout, polling: 20 });
  } catch {
    throw new Error(`timed out waiting for ${what}`);
  }
}

async function openPdf(page, file) {
  const id = await page.evaluate(async (p) => {
    const s = () => globalThis.__KORVANEL_STORE__.getState();
    const added = await s().uploadPdfs([{ path: p, name: p.split("/").pop() }]);
    return added.ok ? added.added[0] : null;
  }, path.join(fixtureDir, file));
  if (!id) throw new Error(`could not add ${file}`);
  await waitFor(page, (pdfId) => globalThis.__KORVANEL_STORE__.getState().currentProject.pdfs.find((p) => p.id === pdfId)?.ingestionStatus === "completed", id, `the index of ${file}`, 120000);
  await page.evaluate((pdfId) => globalThis.__KORVANEL_STORE__.getState().setCurrentPageId(`${pdfId}:0`), id);
  return id;
}

/** One search through the field: the query typed, Enter, then until the highlights and the list show. */
async function searchOnce(page) {
  await page.keyboard.press("Control+f");
  await page.waitForSelector('[data-testid="search-panel"] input');
  await page.keyboard.type(QUERY);
  await page.evaluate(() => {
    globalThis.__benchSearch = new Promise((resolve) => {
      const input = document.querySelector('[data-testid="search-panel"] input');
      input.addEventListener(
        "keydown",
        (e) => {
          if (e.key !== "Enter") return;
          const t0 = performance.now();
          // Checked on every store change and DOM change, not once a frame: the figure is the work's.
          const check = () => {
            const shown = globalThis.__KORVANEL_STORE__.getState().searchHighlights.length > 0 && document.querySelector('[data-testid="search-matches"] mark');
            if (!shown) return;
            const elapsed = performance.now() - t0;
            observer.disconnect();
            unsubscribe();
            resolve(elapsed);
          };
          const observer = new MutationObserver(check);
          observer.observe(document.querySelector('[data-testid="search-panel"]'), { childList: true, subtree: true });
          const unsubscribe = globalThis.__KORVANEL_STORE__.subscribe(check);
        },
        { capture: true, once: true },
      );
    });
  });
  await page.keyboard.press("Enter");
  const elapsed = await page.evaluate(() => globalThis.__benchSearch);
  await page.keyboard.press("Escape");
  await waitFor(page, () => !document.querySelector('[data-testid="search-panel"]'), null, "the field to close");
  return elapsed;
}

/** The native calls of one search without the field: `search_index` alone, and both at once. */
function nativeAlone(page, id) {
  return page.evaluate(
    async ({ id, query }) => {
      const shell = globalThis.__KORVANEL_SHELL__;
      const t0 = performance.now();
      const r = await shell.invoke("search_index", { docId: id, pageIdx: 0, query });
      if (!r.matches.length) throw new Error("no index match");
      const t1 = performance.now();
      await Promise.all([shell.invoke("search_index", { docId: id, pageIdx: 0, query }), shell.invoke("search_page", { id, pageIdx: 0, query })]);
      return { index: t1 - t0, both: performance.now() - t1 };
    },
    { id, query: QUERY },
  );
}

const REGION = { x: 120, y: 120, width: 1500, height: 120 };

async function renameOnce(page) {
  return page.evaluate(async (region) => {
    const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().setIsBatchRenameActive(true);
    await new Promise((r) => setTimeout(r, 50));
    const t0 = performance.now();
    s().setBatchRenameRegion(region);
    await new Promise((resolve) => {
      const poll = () => {
        const ready = document.querySelector('[data-testid="batch-rename-ready"]')?.textContent;
        if (ready === "200 / 200" && document.querySelector('[data-testid="batch-rename-progress"]')?.textContent === "100%") resolve();
        else requestAnimationFrame(poll);
      };
      poll();
    });
    const elapsed = performance.now() - t0;
    s().setIsBatchRenameActive(false);
    await new Promise((r) => setTimeout(r, 50));
    return elapsed;
  }, REGION);
}

function extractAlone(page, id) {
  return page.evaluate(
    async ({ id, region }) => {
      const t0 = performance.now();
      for (let i = 0; i < 200; i++) {
        const text = await globalThis.__KORVANEL_SHELL__.invoke("extract_region_text", { id, pageIdx: i, ...region, zoom: 3 });
        if (!String(text).trim()) throw new Error(`no text on page ${i}`);
      }
      return performance.now() - t0;
    },
    { id, region: REGION },
  );
}

const tmpDir = mkdtempSync(path.join(os.tmpdir(), "korvanel-finding-bench-"));
let host;
let browser;
let failed = false;
try {
  host = await startDevhost(devhostBin, distDir, { XDG_DATA_HOME: path.join(tmpDir, "data") }, true);
  browser = await launchChromium();
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  await page.goto(host.url);
  await page.waitForSelector('[data-testid="app-layout"]', { timeout: 20000 });
  await page.evaluate(() => globalThis.__KORVANEL_STORE__.getState().createProject("Bench"));

  const sheets = await openPdf(page, "sheet_set_500.pdf");
  await page.mouse.click(700, 500);
  const panel = [];
  const alone = [];
  const both = [];
  await searchOnce(page);
  await nativeAlone(page, sheets);
  for (let i = 0; i < runs; i++) {
    panel.push(await searchOnce(page));
    const native = await nativeAlone(page, sheets);
    alone.push(native.index);
    both.push(native.both);
  }
  const searchRatio = median(panel) / median(alone);
  console.log(
    `search field, "${QUERY}" on a 500-page PDF: Enter to highlights and snippets ${ms(median(panel))}, search_index alone ${ms(median(alone))}, ratio ${searchRatio.toFixed(2)}x (goal <= 1.5x); search_index and search_page together ${ms(median(both))}`,
  );

  const text = await openPdf(page, "bench_text_200.pdf");
  const renames = [];
  const extracts = [];
  for (let i = 0; i < Math.max(3, Math.ceil(runs / 2)); i++) {
    renames.push(await renameOnce(page));
    extracts.push(await extractAlone(page, text));
  }
  const renameRatio = median(renames) / median(extracts);
  console.log(`batch rename of 200 pages: box to every name shown ${ms(median(renames))}, 200 extract_region_text calls alone ${ms(median(extracts))}, ratio ${renameRatio.toFixed(2)}x (goal <= 1.2x)`);
} catch (e) {
  failed = true;
  console.log(`finding panels benchmark failed: ${e?.stack ?? e}`);
} finally {
  await shutDown(browser, host);
  rmSync(tmpDir, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
