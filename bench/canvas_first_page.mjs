// Time from choosing a PDF to its first page on screen, in headless Chromium against
// korvanel-devhost: the page canvas (open_file, the first RGBA image at the fitted resolution,
// WebGL texture) against pdf.js drawing the same page in the same browser, at zoom 3 and at the
// canvas' first resolution; for the largest sheet a PDF allows, also Chromium's peak memory.
//   node bench/canvas_first_page.mjs <korvanel-devhost> <benchmark front end> <fixture folder> <runs>
import { copyFileSync, mkdirSync, readFileSync, readdirSync } from "node:fs";
import path from "node:path";
import { launchChromium, pageUrl, shutDown, startDevhost } from "../frontend/e2e/devhostRun.mjs";
import { emptyWebglFrameSource, medianFloor } from "./webglFloor.mjs";

const [devhostBin, distDir, fixtureDir, runsArg] = process.argv.slice(2);
const runs = Number(runsArg ?? 7);
const pdfs = ["letter.pdf", "dense_sheet.pdf", "huge_sheet.pdf"];
// Points of each fixture's page, for the canvas' first resolution (fitted at 90 %, device pixel ratio 1).
const pagePoints = { "letter.pdf": [612, 792], "dense_sheet.pdf": [2592, 1728], "huge_sheet.pdf": [14400, 10187] };
const fittedZoom = ([w, h], viewport) => Math.ceil(Math.min(viewport.width / w, viewport.height / h) * 0.9 * 1000) / 1000;

/** Proportional resident memory (shared pages split between their users, so the GPU process's
 * shared buffers count once) in MiB of every process below this one: the browser and its helpers. */
function descendantsPssMb() {
  const parent = new Map();
  const rss = new Map();
  for (const pid of readdirSync("/proc").filter((d) => /^\d+$/.test(d))) {
    try {
      const status = readFileSync(`/proc/${pid}/status`, "utf8");
      parent.set(pid, status.match(/^PPid:\s+(\d+)/m)?.[1]);
      rss.set(pid, () => Number(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8").match(/^Pss:\s+(\d+)/m)?.[1] ?? 0));
    } catch {
      // gone meanwhile
    }
  }
  const mine = (pid) => {
    for (let p = parent.get(pid); p; p = parent.get(p)) if (p === String(process.pid)) return true;
    return false;
  };
  let kb = 0;
  for (const [pid, pss] of rss) {
    try {
      if (mine(pid)) kb += pss();
    } catch {
      // gone meanwhile
    }
  }
  return kb / 1024;
}

/** Runs `fn` while sampling memory every 50 ms; answers its result and the peak. */
async function withPeakMemory(fn) {
  let peak = descendantsPssMb();
  const timer = setInterval(() => (peak = Math.max(peak, descendantsPssMb())), 50);
  try {
    const result = await fn();
    peak = Math.max(peak, descendantsPssMb());
    return { result, peak };
  } finally {
    clearInterval(timer);
  }
}
// pdf.js fetches the file from the same server the front end comes from.
mkdirSync(path.join(distDir, "bench-pdfs"), { recursive: true });
for (const f of pdfs) copyFileSync(path.join(fixtureDir, f), path.join(distDir, "bench-pdfs", f));

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

let host;
let browser;
let failed = false;
try {
  host = await startDevhost(devhostBin, distDir, {}, true);
  browser = await launchChromium();
  const viewport = { width: 1280, height: 800 };
  const ours = await browser.newPage({ viewport });
  await ours.goto(pageUrl(host, "canvas-demo.html"));
  await ours.waitForFunction(() => globalThis.__KORVANEL_CANVAS_DEMO__, null, { timeout: 20000 });
  const theirs = await browser.newPage({ viewport });
  theirs.on("console", (m) => m.type() === "error" && console.error("pdf.js page:", m.text()));
  await theirs.goto(pageUrl(host, "bench/pdfjs-bench.html"));
  await theirs.waitForFunction(() => globalThis.__PDFJS_BENCH__, null, { timeout: 20000 });

  const floor = await medianFloor(() => theirs.evaluate(`(${emptyWebglFrameSource})()`), runs);
  console.log(`empty WebGL floor (a new canvas cleared, to the next frame): ${floor.toFixed(0)} ms`);
  const firstMs = {};
  for (const pdf of pdfs) {
    const canvasMs = [];
    const pdfjsMs = [];
    const pdfjsFittedMs = [];
    const zoom = fittedZoom(pagePoints[pdf], viewport);
    // pdf.js cannot draw the largest sheet at zoom 3 (a canvas of 43,200 pixels).
    const zoom3 = pdf !== "huge_sheet.pdf";
    const baseMb = descendantsPssMb();
    let peakMb = 0;
    // One unmeasured round each, then alternate so that neither side gets a warmer machine.
    for (let i = -1; i < runs; i++) {
      await ours.bringToFront();
      const { result: a, peak } = await withPeakMemory(() =>
        ours.evaluate(
          async ({ file, id }) => {
            const d = globalThis.__KORVANEL_CANVAS_DEMO__;
            const started = performance.now();
            const shown = d.nextShown(started);
            const prefetched = (await d.open(file, id)) > 1 ? d.nextPrefetch() : null;
            await shown;
            await new Promise(requestAnimationFrame);
            const ms = performance.now() - started;
            await prefetched; // the neighbour's render must not overlap the next run
            // The zoom-3 image (or the tiled fallback) follows; let it land before the next run.
            await new Promise((r) => setTimeout(r, 300));
            return { ms, errors: d.errors.length };
          },
          { file: path.resolve(fixtureDir, pdf), id: `bench-${pdf}-${i}` },
        ),
      );
      peakMb = Math.max(peakMb, peak);
      await theirs.bringToFront();
      const b = zoom3 ? await theirs.evaluate(({ url }) => globalThis.__PDFJS_BENCH__.firstPage(url, 3), { url: `/bench-pdfs/${pdf}` }) : null;
      const f = await theirs.evaluate(({ url, zoom }) => globalThis.__PDFJS_BENCH__.firstPage(url, zoom), { url: `/bench-pdfs/${pdf}`, zoom });
      if (a.errors) throw new Error(`the canvas reported ${a.errors} load failures`);
      if (i >= 0) {
        canvasMs.push(a.ms);
        if (b) pdfjsMs.push(b.ms);
        pdfjsFittedMs.push(f.ms);
      }
    }
    const c = median(canvasMs);
    firstMs[pdf] = c;
    const f = median(pdfjsFittedMs);
    if (zoom3) {
      const p = median(pdfjsMs);
      console.log(
        `${pdf} page 0, first pixels: page canvas ${c.toFixed(0)} ms; pdf.js at zoom 3 ${p.toFixed(0)} ms (${(p / c).toFixed(2)}x), at the same first resolution (zoom ${zoom}) ${f.toFixed(0)} ms (${(f / c).toFixed(2)}x) (goal >= 2x)`,
      );
    } else {
      console.log(
        `${pdf} page 0, first pixels: page canvas ${c.toFixed(0)} ms (${(c / firstMs["letter.pdf"]).toFixed(2)}x the letter page, goal <= 3x); pdf.js at the same first resolution (zoom ${zoom}) ${f.toFixed(0)} ms`,
      );
      console.log(`  Chromium's memory (both tabs and every helper process): ${baseMb.toFixed(0)} MB before the sheet, peak ${peakMb.toFixed(0)} MB while it loads and settles (goal < 1 GB)`);
    }
    // Where the canvas' time goes: open_file plus the page's pixels arriving, before any WebGL.
    const transferMs = [];
    for (let i = 0; i < runs; i++)
      transferMs.push(
        await ours.evaluate(
          async ({ file, id, zoom }) => {
            const key = sessionStorage.getItem("korvanel:devhost-key");
            const started = performance.now();
            const open = await fetch("/invoke/open_file", {
              method: "POST",
              headers: { "Content-Type": "application/json", "X-Korvanel-Key": key },
              body: JSON.stringify({ id, path: file }),
            });
            if (!open.ok) throw new Error(await open.text());
            const route = `rgba/page/${id}/0.png?zoom=${zoom}`;
            const reader = (await fetch(`/korvanel/${route}&kvkey=${key}`)).body.getReader();
            while (!(await reader.read()).done);
            return performance.now() - started;
          },
          { file: path.resolve(fixtureDir, pdf), id: `transfer-${pdf}-${i}`, zoom },
        ),
      );
    console.log(`  of which open_file and the first image's RGBA body arriving: ${median(transferMs).toFixed(0)} ms`);
  }
} catch (e) {
  failed = true;
  console.error("bench: canvas first page failed:", e?.stack ?? e);
} finally {
  await shutDown(browser, host);
}
process.exit(failed ? 1 : 0);
