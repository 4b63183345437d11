// Browser test of the page canvas: headless Chromium against korvanel-devhost with the
// protocol log on. The canvas demo page mounts the canvas alone; pixels are read back from
// screenshots (kept in the output folder).
//   node e2e/canvas.e2e.mjs <korvanel-devhost> <built front end> <fixture folder> <output folder>
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { checklist, launchChromium, pageUrl, shutDown, startDevhost } from "./devhostRun.mjs";
import { settle } from "./pageSteps.mjs";

const [devhostBin, distDir, fixtureDir, outDir] = process.argv.slice(2);
if (!devhostBin || !distDir || !fixtureDir || !outDir) {
  console.error("usage: canvas.e2e.mjs <korvanel-devhost> <dist> <fixtures> <output folder>");
  process.exit(2);
}
mkdirSync(outDir, { recursive: true });
const { check, finish } = checklist("e2e canvas");

const demo = (page, fn, arg) => page.evaluate(fn, arg);
const waitFor = async (what, ms = 30000) => {
  for (const end = Date.now() + ms; Date.now() < end; await new Promise((r) => setTimeout(r, 50))) if (await what()) return true;
  return false;
};

/** Takes a screenshot, keeps it, and answers a sampler of its pixels at screen points. */
async function screen(page, name) {
  const png = await page.screenshot();
  writeFileSync(path.join(outDir, name), png);
  return (rects) =>
    page.evaluate(
      async ({ b64, rects }) => {
        const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
        const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
        const c = new OffscreenCanvas(bitmap.width, bitmap.height);
        const g = c.getContext("2d");
        g.drawImage(bitmap, 0, 0);
        return rects.map(([x, y, w, h]) => {
          const d = g.getImageData(Math.round(x), Math.round(y), Math.max(1, Math.round(w)), Math.max(1, Math.round(h))).data;
          let dark = 0, white = 0;
          const sum = [0, 0, 0];
          for (let i = 0; i < d.length; i += 4) {
            if (d[i] < 100 && d[i + 1] < 100 && d[i + 2] < 100) dark++;
            if (d[i] > 245 && d[i + 1] > 245 && d[i + 2] > 245) white++;
            for (let k = 0; k < 3; k++) sum[k] += d[i + k];
          }
          const n = d.length / 4;
          return { dark, white, n, mean: sum.map((v) => Math.round(v / n)) };
        });
      },
      { b64: png.toString("base64"), rects },
    );
}

/** Samples screenshots until `ok` holds for them or the deadline passes (a loaded machine draws
 * late); answers the last samples. */
const shownWhen = (page, name, rects, ok) => settle(async () => (await screen(page, name))(rects), ok);

/** A rectangle in PDF points (top-down) as a screen rectangle under the view. */
const onScreen = (view, [x, y, w, h]) => [x * 3 * view.scale + view.x, y * 3 * view.scale + view.y, w * 3 * view.scale, h * 3 * view.scale];

let host;
let browser;
try {
  host = await startDevhost(devhostBin, distDir, { KORVANEL_PROTOCOL_VERBOSE: "1" });
  const log = host.output;
  browser = await launchChromium();
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 }, deviceScaleFactor: 1 });
  const consoleLines = [];
  page.on("console", (m) => consoleLines.push(m.text()));
  await page.goto(pageUrl(host, "canvas-demo.html"));
  await page.waitForFunction(() => globalThis.__KORVANEL_CANVAS_DEMO__, null, { timeout: 20000 });
  const noPage = await page.textContent('[data-testid="page-canvas"]');
  check("without a page the canvas says so", noPage.includes("No PDF Loaded") && noPage.includes("Upload a PDF to start takeoff"), noPage);

  // Page 0 of the letter fixture, fitted to the screen. Its first image comes with the open's
  // answer when the page is drawn in time, and is then not asked for; the zoom-3 image follows.
  const pageRequests = [];
  const openAnswers = [];
  page.on("request", (r) => r.url().includes("/korvanel/rgba/page/letter/0.png") && pageRequests.push(new URL(r.url()).searchParams.get("zoom")));
  page.on("response", (r) => r.url().includes("/invoke/open_file") && openAnswers.push(r.json().catch(() => null)));
  const letter = await demo(
    page,
    async (pdf) => {
      const d = globalThis.__KORVANEL_CANVAS_DEMO__;
      const shown = d.nextShown();
      const prefetched = d.nextPrefetch();
      const pages = await d.open(pdf, "letter");
      const s = await shown;
      return { pages, shown: s, prefetched: await prefetched, view: d.getView(), errors: d.errors };
    },
    `${fixtureDir}/letter.pdf`,
  );
  check("letter page 0 is shown", letter.pages === 5 && letter.shown.pageIndex === 0, JSON.stringify(letter));
  const fitScale = (800 / 2376) * 0.9;
  check("the page is fitted at 90 % and centred", Math.abs(letter.view.scale - fitScale) < 1e-9 && Math.abs(letter.view.y - 40) < 1e-6, JSON.stringify(letter.view));
  check("page 0 prefetches page 1", JSON.stringify(letter.prefetched) === "[1]", JSON.stringify(letter.prefetched));
  await waitFor(() => pageRequests.includes("3"));
  const letterImage = (await Promise.all(openAnswers))[0]?.first_image;
  const given = Boolean(letterImage);
  check(
    "the first image is asked for only when the open did not bring it, then the zoom-3 image",
    JSON.stringify(pageRequests) === JSON.stringify(given ? ["3"] : ["0.91", "3"]),
    JSON.stringify({ given, pageRequests }),
  );
  const textDrawn = (t) => t.dark > 40;
  const redDrawn = (r) => r.mean[0] > 180 && r.mean[1] < 40 && r.mean[2] < 40;
  const allWhite = (b) => b.white === b.n;
  const canvasColour = (o) => o.mean.every((v) => v === 229);
  const [text, red, blank, outside] = await shownWhen(page, "canvas-letter-page0.png", [
    onScreen(letter.view, [72, 74, 72, 19]),
    onScreen(letter.view, [330, 452, 40, 30]),
    onScreen(letter.view, [300, 300, 100, 100]),
    [20, 300, 200, 200],
  ], ([t, r, b, o]) => textDrawn(t) && redDrawn(r) && allWhite(b) && canvasColour(o));
  check("page text drawn where the PDF has it", textDrawn(text), JSON.stringify(text));
  check("red rectangle drawn in its colour", redDrawn(red), JSON.stringify(red));
  check("blank page area is white", allWhite(blank), JSON.stringify(blank));
  check("outside the page the canvas colour shows", canvasColour(outside), JSON.stringify(outside));

  // Page Down: the neighbour comes from the prefetch cache, its first image (at the fitted
  // resolution, 800 / 792 * 0.9 = 0.91 pixels per point) and then its zoom-3 image.
  const mark = log.text.length;
  await page.keyboard.press("PageDown");
  // The zoom-3 answer's own line: a hit, or a render when the cache missed.
  await waitFor(() => /RGBA Cache HIT for \("letter", 1, "rgba_3\.000"\)|RGBA page rendered .*zoom=3/.test(log.text.slice(mark)));
  const p1 = await demo(page, () => new Promise((r) => setTimeout(r, 0)).then(() => globalThis.__KORVANEL_CANVAS_DEMO__.getView()));
  const pageDownLog = log.text.slice(mark);
  const letterLines = pageDownLog.split("\n").filter((l) => l.includes("letter"));
  check(
    "Page Down is answered from the prefetch cache at both resolutions, the fitted one first",
    /Protocol: RGBA Cache HIT for \("letter", 1, "rgba_0\.910"\)/.test(pageDownLog) &&
      /Protocol: RGBA Cache HIT for \("letter", 1, "rgba_3\.000"\)/.test(pageDownLog) &&
      pageDownLog.indexOf('"rgba_0.910"') < pageDownLog.indexOf('"rgba_3.000"'),
    letterLines.join(" | "),
  );
  check("the next page is fitted too", Math.abs(p1.scale - fitScale) < 1e-9, JSON.stringify(p1));
  await page.keyboard.press("PageUp");
  await waitFor(() => demo(page, () => document.querySelector('[data-testid="page-canvas"]').dataset.loading === "0"));

  // The page box that comes with the open goes stale when another file takes the id before the
  // front end hears of it (a save on disk): the first image shows it, the box is asked for again
  // and the sheet that is there is fitted, with no failure shown.
  const swapped = await demo(
    page,
    async ({ first, second }) => {
      const d = globalThis.__KORVANEL_CANVAS_DEMO__;
      const errorsBefore = d.errors.length;
      let shown = d.nextShown();
      await d.open(first, "swap");
      await shown;
      // What a save on disk does natively: the document reopened, its cached images dropped.
      const key = sessionStorage.getItem("korvanel:devhost-key");
      const invoke = (command, args) =>
        fetch(`/invoke/${command}`, { method: "POST", headers: { "Content-Type": "application/json", "X-Korvanel-Key": key }, body: JSON.stringify(args) }).then((r) => r.json());
      const pages = await invoke("open_file", { id: "swap", path: second });
      await invoke("invalidate_pdf_cache", { id: "swap" });
      shown = d.nextShown();
      d.show("letter", 5);
      await shown;
      shown = d.nextShown();
      d.show("swap", pages);
      await shown;
      const view = d.getView();
      shown = d.nextShown();
      d.show("letter", 5);
      await shown;
      return { view, errors: d.errors.length - errorsBefore };
    },
    { first: `${fixtureDir}/letter.pdf`, second: `${fixtureDir}/dense_sheet.pdf` },
  );
  const sheetScale = Math.min(1280 / (2592 * 3), 800 / (1728 * 3)) * 0.9;
  check(
    "a stale page box from the open is asked for again and the sheet fitted",
    Math.abs(swapped.view.scale - sheetScale) < 1e-9 && swapped.errors === 0 && consoleLines.includes("[usePdfRenderer] Page box from the open is stale, asking again"),
    JSON.stringify(swapped),
  );

  // Colour filter: dark theme inverts, monochrome greys.
  const filterCases = [
    ["dark", false, (r, b) => r.mean[0] < 80 && r.mean[1] > 200 && r.mean[2] > 200 && b.mean.every((v) => v < 10)],
    ["light", true, (r, b) => Math.abs(r.mean[0] - r.mean[1]) < 4 && Math.abs(r.mean[1] - r.mean[2]) < 4 && r.mean[0] < 80 && b.white === b.n],
    ["dark", true, (r) => Math.abs(r.mean[0] - r.mean[2]) < 4 && r.mean[0] > 180],
  ];
  for (const [theme, mono, ok] of filterCases) {
    await demo(page, ([t, m]) => globalThis.__KORVANEL_CANVAS_DEMO__.setTheme(t, m), [theme, mono]);
    const [r, b] = await shownWhen(page, `canvas-letter-${theme}${mono ? "-mono" : ""}.png`, [
      onScreen(letter.view, [330, 452, 40, 30]),
      onScreen(letter.view, [300, 300, 100, 100]),
    ], ([r, b]) => ok(r, b));
    check(`${theme} theme${mono ? ", monochrome" : ""} filter`, ok(r, b), JSON.stringify([r, b]));
  }
  await demo(page, () => globalThis.__KORVANEL_CANVAS_DEMO__.setTheme("light", false));

  // Wheel: sideways does not zoom, vertical zooms about the pointer; middle drag pans.
  await page.mouse.move(640, 400);
  await page.mouse.wheel(120, 0);
  await page.waitForTimeout(100);
  const afterSideways = await demo(page, () => globalThis.__KORVANEL_CANVAS_DEMO__.getView());
  check("a wheel with no vertical movement does not zoom", afterSideways.scale === letter.view.scale, JSON.stringify(afterSideways));
  await page.mouse.wheel(0, -100);
  const zoomed = await settle(() => demo(page, () => globalThis.__KORVANEL_CANVAS_DEMO__.getView()), (v) => v.scale !== letter.view.scale);
  const worldBefore = (640 - letter.view.x) / letter.view.scale;
  const worldAfter = (640 - zoomed.x) / zoomed.scale;
  check("wheel up zooms in by 1.2 about the pointer", Math.abs(zoomed.scale / letter.view.scale - 1.2) < 1e-9 && Math.abs(worldBefore - worldAfter) < 1e-6, JSON.stringify(zoomed));
  await page.mouse.down({ button: "middle" });
  await page.mouse.move(600, 380, { steps: 4 });
  await page.mouse.up({ button: "middle" });
  const panned = await settle(() => demo(page, () => globalThis.__KORVANEL_CANVAS_DEMO__.getView()), (v) => v.x !== zoomed.x || v.y !== zoomed.y);
  check("middle-button drag pans by the pointer's movement", Math.abs(panned.x - zoomed.x + 40) < 1e-6 && Math.abs(panned.y - zoomed.y + 20) < 1e-6, JSON.stringify(panned));

  // D held pans left by 15 px a frame; the key is forgotten on release.
  // Held until three frames have moved it: a loaded machine draws fewer frames in a fixed time.
  await page.keyboard.down("d");
  await page.waitForFunction((x) => globalThis.__KORVANEL_CANVAS_DEMO__.getView().x <= x - 45, panned.x, { timeout: 30000, polling: 10 }).catch(() => {});
  await page.keyboard.up("d");
  const keyPanned = await demo(page, () => globalThis.__KORVANEL_CANVAS_DEMO__.getView());
  const steps = (panned.x - keyPanned.x) / 15;
  check("holding D pans in steps of 15 px", steps >= 3 && Number.isInteger(steps) && keyPanned.y === panned.y, JSON.stringify(keyPanned));

  // A lost WebGL context restarts the scene and draws the page again.
  const restarted = await demo(page, async () => {
    const d = globalThis.__KORVANEL_CANVAS_DEMO__;
    const shown = d.nextShown();
    document.querySelector('[data-testid="page-canvas"] canvas').getContext("webgl2").getExtension("WEBGL_lose_context").loseContext();
    const s = await Promise.race([shown, new Promise((r) => setTimeout(() => r(null), 30000))]);
    return { shown: s, canvases: document.querySelectorAll('[data-testid="page-canvas"] canvas').length, view: d.getView() };
  });
  check("a lost graphics context restarts the canvas and reloads the page", restarted.shown?.pageIndex === 0 && restarted.canvases === 1, JSON.stringify(restarted));
  const [afterRestart] = await shownWhen(page, "canvas-letter-restarted.png", [onScreen(restarted.view, [330, 452, 40, 30])], ([r]) => r.mean[0] > 180 && r.mean[1] < 40);
  check("the page is drawn again after the restart", afterRestart.mean[0] > 180 && afterRestart.mean[1] < 40, JSON.stringify(afterRestart));
  check("the restart is logged", consoleLines.includes("[useCanvasInit] WebGL context lost"), "");

  // Zoomed in, the visible area is fetched again, sharper, once the view is still.
  const hiMark = log.text.length;
  await demo(page, () => globalThis.__KORVANEL_CANVAS_DEMO__.setView({ scale: 2, x: -300, y: -200 }));
  const gotTile = await waitFor(() => log.text.slice(hiMark).includes("/rgba/tile/letter/0.png?zoom=6&x=50&y=33&w=214&h=134"));
  check("a still view at scale 2 fetches the viewport tile at zoom 6", gotTile, log.text.slice(hiMark).split("\n").filter((l) => l.includes("ENTERING")).join(" | "));
  const [sharpText] = await shownWhen(page, "canvas-letter-zoom2.png", [onScreen({ scale: 2, x: -300, y: -200 }, [72, 74, 72, 19])], ([t]) => t.dark > 400);
  check("the zoomed text is drawn", sharpText.dark > 400, JSON.stringify(sharpText));

  // The 36 x 24 in sheet at zoom 3 is too large for one body: drawn from tiles.
  const denseMark = log.text.length;
  const dense = await demo(
    page,
    async (pdf) => {
      const d = globalThis.__KORVANEL_CANVAS_DEMO__;
      const shown = d.nextShown();
      await d.open(pdf, "dense");
      const s = await shown;
      return { shown: s, view: d.getView(), errors: d.errors };
    },
    `${fixtureDir}/dense_sheet.pdf`,
  );
  const tileLines = (text) => text.split("\n").filter((l) => l.startsWith("Protocol: RGBA Tile rendered"));
  // The zoom-3 image is asked for once the first one is on screen.
  const fellBack = await waitFor(async () => consoleLines.some((l) => l.includes("Full page render too large, falling back to tiled renderer")));
  check("the canvas falls back to tiles", fellBack, "");
  // The host's log comes through a pipe of its own: it may reach us after the page's console line.
  const refused = await waitFor(() => log.text.slice(denseMark).includes("Protocol: RGBA render error: PDF operation failed: tile too large"));
  check("the dense sheet's whole page is refused as too large", refused, log.text.slice(denseMark, denseMark + 2000));
  await page.waitForTimeout(300);
  const fittedTiles = tileLines(log.text.slice(denseMark));
  check("fitted, the sheet is drawn from its first image alone", fittedTiles.length === 0, fittedTiles.join(" | "));
  check("no load failure was reported", dense.errors.length === 0, JSON.stringify(dense.errors));
  const w = 2592, h = 1728;
  const quads = [
    [0, 0, w / 2, h / 2],
    [w / 2, 0, w / 2, h / 2],
    [0, h / 2, w / 2, h / 2],
    [w / 2, h / 2, w / 2, h / 2],
  ].map((r) => onScreen(dense.view, [r[0] + 20, r[1] + 20, r[2] - 40, r[3] - 40]));
  const drawnOnWhite = (stats) => stats.every((q) => q.white < q.n * 0.9 && q.mean.every((v) => v > 235 && v < 252));
  const quadStats = await shownWhen(page, "canvas-dense-tiles.png", quads, drawnOnWhite);
  check(
    "every quarter of the sheet shows the drawing on white",
    drawnOnWhite(quadStats),
    JSON.stringify(quadStats),
  );
  // The sheet has no colour: its first image comes grey, one byte a pixel, and is drawn grey (the
  // quarters above are white-grey in every channel). So does the letter's page 1; its page 0 has a
  // red rectangle and came as runs of equal pixels, in a small part of the RGBA bytes (557 x 720).
  const greyLines = (text) => text.split("\n").filter((l) => l.startsWith("Protocol: RGBA page answered grey"));
  const denseGrey = greyLines(log.text.slice(denseMark));
  const greyBytes = Number(denseGrey[0]?.match(/, (\d+) bytes/)?.[1]);
  check(
    "only a page without colour comes grey, in a quarter of the RGBA bytes",
    denseGrey.length === 1 && denseGrey[0].includes('("dense", 0, ') && greyBytes < 1084 * 724 + 16 &&
      greyLines(log.text).some((l) => l.includes('("letter", 1, ')) &&
      !greyLines(log.text).some((l) => l.includes('("letter", 0, ')),
    greyLines(log.text).join(" | "),
  );
  // With the open's answer, or asked for.
  const runsLines = log.text.split("\n").filter((l) => l.startsWith("Protocol: RGBA page answered as runs"));
  const runsBytes = given ? (letterImage.body.length * 3) / 4 : Number(runsLines[0]?.match(/, (\d+) bytes/)?.[1]);
  check(
    "the letter's first image, with colour, comes as runs",
    (given ? letterImage.type === "application/x-korvanel-rgba-runs" : runsLines[0]?.includes('("letter", 0, "rgba_0.910")')) &&
      runsBytes < (557 * 720 * 4) / 8,
    JSON.stringify({ given: letterImage?.type, runsBytes, runsLines }),
  );

  // Zoomed to scale 1, only the screen's part of the sheet comes, in tiles of at most 1024
  // pixels at zoom 3.
  const zoomMark = log.text.length;
  const atOne = { scale: 1, x: -3000, y: -1500 };
  await demo(page, (v) => globalThis.__KORVANEL_CANVAS_DEMO__.setView(v), atOne);
  await waitFor(() => tileLines(log.text.slice(zoomMark)).length >= 6);
  await page.waitForTimeout(300);
  const zoomTiles = tileLines(log.text.slice(zoomMark));
  const zoomSizes = zoomTiles.map((l) => l.match(/rendered (\d+)x(\d+)/)).map((m) => [Number(m[1]), Number(m[2])]);
  check(
    "at scale 1 the screen's six tiles come at zoom 3, each at most 1024 pixels",
    zoomTiles.length === 6 && zoomTiles.every((l) => l.includes("zoom=3,")) && zoomSizes.every(([a, b]) => a <= 1024 && b <= 1024),
    zoomTiles.join(" | "),
  );
  const [sharpGrid] = await shownWhen(page, "canvas-dense-scale1.png", [[0, 0, 1280, 800]], ([g]) => g.dark > 2000 && g.white > 100000);
  check("the zoomed sheet shows its drawing", sharpGrid.dark > 2000 && sharpGrid.white > 100000, JSON.stringify(sharpGrid));

  // The largest sheet a PDF allows (14,400 x 10,187 points): its first image at the fitted
  // resolution, then only tiles of what is on screen.
  const hugeMark = log.text.length;
  const huge = await demo(
    page,
    async (pdf) => {
      const d = globalThis.__KORVANEL_CANVAS_DEMO__;
      const shown = d.nextShown();
      await d.open(pdf, "huge");
      const s = await shown;
      return { shown: s, view: d.getView(), errors: d.errors };
    },
    `${fixtureDir}/huge_sheet.pdf`,
  );
  await page.waitForTimeout(300);
  const hugeTiles = tileLines(log.text.slice(hugeMark));
  check("the largest sheet is shown with no tiles while fitted", huge.errors.length === 0 && hugeTiles.length === 0, JSON.stringify(huge) + hugeTiles.join(" | "));
  const H = 10187;
  const squaresOnPaper = ([black, redSquare, paper]) => black.dark === black.n && redSquare.mean[0] > 180 && redSquare.mean[1] < 60 && paper.mean.every((v) => v > 230);
  const [black, redSquare, paper] = await shownWhen(page, "canvas-huge-fitted.png", [
    onScreen(huge.view, [6100, H - 4800 + 100, 400, 400]),
    onScreen(huge.view, [13300, H - 1200 + 100, 400, 400]),
    onScreen(huge.view, [3100, H - 3500, 300, 300]),
  ], squaresOnPaper);
  check(
    "the largest sheet's squares and paper are where the PDF has them",
    squaresOnPaper([black, redSquare, paper]),
    JSON.stringify([black, redSquare, paper]),
  );
  const hugeZoomMark = log.text.length;
  await demo(page, (v) => globalThis.__KORVANEL_CANVAS_DEMO__.setView(v), { scale: 1, x: -6000 * 3 + 400, y: -(H - 4800) * 3 + 300 });
  await waitFor(() => tileLines(log.text.slice(hugeZoomMark)).length >= 6);
  await page.waitForTimeout(300);
  const hugeZoomTiles = tileLines(log.text.slice(hugeZoomMark));
  check("zoomed into the largest sheet, only the screen's tiles are fetched", hugeZoomTiles.length > 0 && hugeZoomTiles.length <= 9, hugeZoomTiles.join(" | "));
  const [corner] = await shownWhen(page, "canvas-huge-scale1.png", [[420, 320, 200, 200]], ([c]) => c.dark === c.n);
  check("the square's corner is drawn sharp at scale 1", corner.dark === corner.n, JSON.stringify(corner));
  console.log(`e2e canvas: letter page 0 on screen ${letter.shown.ms.toFixed(0)} ms after open_file; dense sheet ${dense.shown.ms.toFixed(0)} ms; largest sheet ${huge.shown.ms.toFixed(0)} ms`);
} catch (e) {
  check("run", false, e?.stack ?? String(e));
} finally {
  await shutDown(browser, host);
}
process.exit(finish());
