// Time from choosing a PDF to its first page on screen, in headless Chromium against
// korvanel-devhost: the page canvas (open_file, raw RGBA page or tiles, WebGL texture) against
// pdf.js drawing the same page at the same resolution (zoom 3) in the same browser.
//   node bench/canvas_first_page.mjs <korvanel-devhost> <benchmark front end> <fixture folder> <runs>
import { copyFileSync, mkdirSync } from "node:fs";
import path from "node:path";
import { launchChromium, pageUrl, shutDown, startDevhost } from "../frontend/e2e/devhostRun.mjs";

const [devhostBin, distDir, fixtureDir, runsArg] = process.argv.slice(2);
const runs = Number(runsArg ?? 7);
const pdfs = ["letter.pdf", "dense_sheet.pdf"];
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

  for (const pdf of pdfs) {
    const canvasMs = [];
    const pdfjsMs = [];
    // One unmeasured round each, then alternate so that neither side gets a warmer machine.
    for (let i = -1; i < runs; i++) {
      await ours.bringToFront();
      const a = await ours.evaluate(
        async ({ file, id }) => {
          const d = globalThis.__KORVANEL_CANVAS_DEMO__;
          const started = performance.now();
          const shown = d.nextShown(started);
          const prefetched = (await d.open(file, id)) > 1 ? d.nextPrefetch() : null;
          await shown;
          await new Promise(requestAnimationFrame);
          const ms = performance.now() - started;
          await prefetched; // the neighbour's render must not overlap the next run
          return { ms, errors: d.errors.length };
        },
        { file: path.resolve(fixtureDir, pdf), id: `bench-${pdf}-${i}` },
      );
      await theirs.bringToFront();
      const b = await theirs.evaluate(({ url }) => globalThis.__PDFJS_BENCH__.firstPage(url, 3), { url: `/bench-pdfs/${pdf}` });
      if (a.errors) throw new Error(`the canvas reported ${a.errors} load failures`);
      if (i >= 0) {
        canvasMs.push(a.ms);
        pdfjsMs.push(b.ms);
      }
    }
    // Where the canvas' time goes: open_file plus the page's pixels arriving, before any WebGL.
    const transferMs = [];
    for (let i = 0; i < runs; i++)
      transferMs.push(
        await ours.evaluate(
          async ({ file, id, pdf }) => {
            const key = sessionStorage.getItem("korvanel:devhost-key");
            const started = performance.now();
            const open = await fetch("/invoke/open_file", {
              method: "POST",
              headers: { "Content-Type": "application/json", "X-Korvanel-Key": key },
              body: JSON.stringify({ id, path: file }),
            });
            if (!open.ok) throw new Error(await open.text());
            const route = pdf === "letter.pdf" ? `rgba/page/${id}/0.png?zoom=3` : `rgba/tile/${id}/0.png?zoom=3&x=0&y=0&w=1365&h=1365`;
            const reader = (await fetch(`/korvanel/${route}&kvkey=${key}`)).body.getReader();
            while (!(await reader.read()).done);
            return performance.now() - started;
          },
          { file: path.resolve(fixtureDir, pdf), id: `transfer-${pdf}-${i}`, pdf },
        ),
      );
    const c = median(canvasMs);
    const p = median(pdfjsMs);
    console.log(
      `${pdf} page 0 at zoom 3: page canvas ${c.toFixed(0)} ms, pdf.js ${p.toFixed(0)} ms, pdf.js / canvas ${(p / c).toFixed(2)}x (goal >= 2x)`,
    );
    const what = pdf === "letter.pdf" ? "the page's RGBA body" : "its first tile's RGBA body";
    console.log(`  of which open_file and ${what} arriving: ${median(transferMs).toFixed(0)} ms`);
  }
} catch (e) {
  failed = true;
  console.error("bench: canvas first page failed:", e?.stack ?? e);
} finally {
  await shutDown(browser, host);
}
process.exit(failed ? 1 : 0);
