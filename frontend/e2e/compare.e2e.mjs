// Page comparison in headless Chromium against korvanel-devhost:
//   node e2e/compare.e2e.mjs <korvanel-devhost> <built front end> <fixture folder> <output folder>
// Two revisions of a sheet (the second shifted by (20, 10) points and with one more rectangle) are
// compared from the top bar; the pixels of the new rectangle are red while the second revision is
// the overlay, the shifted frame shows blue until three point pairs align it, and with the
// revisions swapped the rectangle is blue.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { checklist, launchChromium, runChecked, shutDown, startDevhost } from "./devhostRun.mjs";
import { waitFor } from "./pageSteps.mjs";

const [devhostBin, distDir, fixtureDir, outDir] = process.argv.slice(2);
if (!devhostBin || !distDir || !fixtureDir || !outDir) {
  console.error("usage: compare.e2e.mjs <korvanel-devhost> <dist> <fixtures> <output folder>");
  process.exit(2);
}
mkdirSync(outDir, { recursive: true });
const tmpDir = mkdtempSync(path.join(os.tmpdir(), "korvanel-compare-"));
const checks = checklist("e2e compare");
const { check } = checks;
// Right of the compare panel (320 px at 12 px from the corner), on whole pixels.
const VIEW = { scale: 0.5, x: 380, y: 40 };

/** A PDF point of the page (top-down) as a page pixel under `view`. */
async function pointOnScreen(page, [x, y], view = VIEW) {
  const box = await page.evaluate(() => {
    const r = document.querySelector('[data-testid="page-surface"]').getBoundingClientRect();
    return { x: r.left, y: r.top };
  });
  return [box.x + x * 3 * view.scale + view.x, box.y + y * 3 * view.scale + view.y];
}

/** The mean colour of a 5 x 5 pixel square around each PDF point, from a kept screenshot. */
async function colours(page, name, points, view = VIEW) {
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const png = await page.screenshot();
  writeFileSync(path.join(outDir, name), png);
  const at = await Promise.all(points.map((p) => pointOnScreen(page, p, view)));
  return page.evaluate(
    async ({ b64, at }) => {
      const bitmap = await createImageBitmap(new Blob([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], { type: "image/png" }));
      const g = new OffscreenCanvas(bitmap.width, bitmap.height).getContext("2d");
      g.drawImage(bitmap, 0, 0);
      return at.map(([x, y]) => {
        const d = g.getImageData(Math.round(x) - 2, Math.round(y) - 2, 5, 5).data;
        const sum = [0, 0, 0];
        for (let i = 0; i < d.length; i += 4) for (let k = 0; k < 3; k++) sum[k] += d[i + k];
        return sum.map((v) => Math.round(v / (d.length / 4)));
      });
    },
    { b64: png.toString("base64"), at },
  );
}

const isRed = ([r, g, b]) => r > 180 && g < 110 && b < 110;
const isBlue = ([r, g, b]) => r < 90 && g < 140 && b > 200;
const isWhite = (c) => c.every((v) => v > 235);
const isDark = (c) => c.every((v) => v < 80);

async function compareShown(page) {
  await waitFor(page, () => {
    const c = globalThis.__KORVANEL_PAGE_CANVAS__;
    return c && !c.isLoading() && !c.isCompareLoading() && document.querySelector('[data-testid="compare-panel"]') !== null;
  }, null, "the compare pages");
}

async function clickPoint(page, p) {
  const [x, y] = await pointOnScreen(page, p);
  await page.mouse.move(x, y);
  await page.mouse.click(x, y);
}

let host;
let browser;
await runChecked(checks, async () => {
  host = await startDevhost(devhostBin, distDir, { XDG_DATA_HOME: path.join(tmpDir, "data") }, true);
  browser = await launchChromium();
  const page = await browser.newPage({ viewport: { width: 1600, height: 900 } });
  const errors = [];
  const warnings = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("console", (m) => m.type() !== "log" && warnings.push(m.text()));
  await page.goto(host.url);
  await page.waitForSelector('[data-testid="app-layout"]', { timeout: 20000 });
  const [revA, revB] = await page.evaluate(async (files) => {
    const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().createProject("Compare");
    await s().uploadPdfs(files.map((f) => ({ path: f, name: f.split("/").pop() })));
    return s().currentProject.pdfs.map((p) => `${p.id}:0`);
  }, ["compare_rev_a.pdf", "compare_rev_b.pdf"].map((f) => path.join(fixtureDir, f)));
  await page.evaluate((id) => globalThis.__KORVANEL_STORE__.getState().setCurrentPageId(id), revA);
  await waitFor(page, (id) => {
    const c = globalThis.__KORVANEL_PAGE_CANVAS__;
    return c && c.shownPage() === id && !c.isLoading();
  }, revA, "revision A to show");
  await page.evaluate((v) => globalThis.__KORVANEL_PAGE_CANVAS__.setView(v), VIEW);

  await page.click('button[aria-label="Compare pages"]');
  await compareShown(page);
  const started = await page.evaluate(() => ({
    compare: globalThis.__KORVANEL_STORE__.getState().compare,
    status: document.querySelector('[data-testid="compare-panel"] [role="status"]').textContent,
    pressed: document.querySelector('button[aria-label="Compare pages"]').getAttribute("aria-pressed"),
  }));
  check("Compare pages starts with the other revision as overlay", started.compare.active && started.compare.targetPageId === revB && started.pressed === "true", JSON.stringify(started));
  check("the panel names the overlay page", started.status === "compare_rev_b.pdf - Page 1", started.status);

  // Page aligned: B's new rectangle is red, A's frame (B's lies 10 points lower) is blue, paper white.
  const [rect, frameA, paper] = await colours(page, "compare-page-aligned.png", [[360, 195], [200, 50], [150, 120]]);
  check("page align: the new rectangle is red", isRed(rect), JSON.stringify(rect));
  check("page align: the base's frame, not under the shifted overlay, is blue", isBlue(frameA), JSON.stringify(frameA));
  check("page align: paper stays white", isWhite(paper), JSON.stringify(paper));

  // Three pairs: A's frame corners and the same corners of B.
  await page.getByRole("button", { name: /^3-point/ }).click();
  const base = [[50, 50], [550, 50], [50, 350]];
  for (const [i, p] of base.entries()) {
    await clickPoint(page, p);
    await clickPoint(page, [p[0] + 20, p[1] + 10]);
    if (i === 0) {
      const label = await page.getByRole("button", { name: /^3-point/ }).textContent();
      check("3-point shows the next step", label === "3-point Base 2", label);
    }
  }
  const aligned = await page.evaluate(() => globalThis.__KORVANEL_STORE__.getState().compare);
  const t = aligned.transform;
  const near = (a, b) => Math.abs(a - b) < 1e-6;
  check("three pairs: the overlay is shifted back by (-60, -30) world units", aligned.alignmentMode === "drag" && near(t.a, 1) && near(t.b, 0) && near(t.c, 0) && near(t.d, 1) && near(t.tx, -60) && near(t.ty, -30), JSON.stringify(aligned));
  const offset = await page.evaluate(() => [...document.querySelectorAll('[data-testid="compare-panel"] span')].map((s) => s.textContent).find((t) => t.startsWith("x ")));
  check("the panel shows the offset", offset === "x -60 · y -30", offset);
  const [rect2, frame2, oldFrameB] = await colours(page, "compare-three-point.png", [[340, 185], [200, 50], [200, 60]]);
  check("aligned: the new rectangle is red at its place on the base", isRed(rect2), JSON.stringify(rect2));
  check("aligned: the shared frame is no longer blue", !isBlue(frame2) && frame2[0] > 150, JSON.stringify(frame2));
  check("aligned: nothing is left where the overlay's frame was", isWhite(oldFrameB), JSON.stringify(oldFrameB));

  // Zoomed in on the rectangle: the sharper tiles of both pages come, recoloured, and it stays red.
  // The page's own resource timings tell which tiles it fetched.
  await page.evaluate(() => {
    performance.setResourceTimingBufferSize(5000);
    performance.clearResourceTimings();
  });
  const fetchedTiles = () => page.evaluate(() => performance.getEntriesByType("resource").filter((e) => e.name.includes("/rgba/tile/")).map((e) => ({ url: e.name, status: e.responseStatus })));
  const ZOOMED = { scale: 2, x: -1400, y: -800 };
  const tilesOf = (tiles, id) => tiles.filter((t) => t.url.includes(`/rgba/tile/${id.split(":")[0]}/0.png?zoom=3&`));
  // The view is set again should the canvas restart (a lost WebGL context fits the page anew).
  const zoomIn = (v) => {
    const c = globalThis.__KORVANEL_PAGE_CANVAS__;
    const now = c.getView();
    if (now.scale !== v.scale || now.x !== v.x || now.y !== v.y) c.setView(v);
  };
  let tiles = [];
  for (const end = Date.now() + 20000; Date.now() < end && !(tilesOf(tiles, revA).length && tilesOf(tiles, revB).length); await new Promise((r) => setTimeout(r, 50))) {
    await page.evaluate(zoomIn, ZOOMED);
    tiles = await fetchedTiles();
  }
  check("zoomed in: both pages' zoom-3 tiles are fetched", tilesOf(tiles, revA).length > 0 && tilesOf(tiles, revB).length > 0 && tiles.every((t) => t.status === 200), JSON.stringify(tiles));
  await new Promise((r) => setTimeout(r, 400)); // past the page canvas' stillness delay for its sharper tile
  tiles = await fetchedTiles();
  check("zoomed in: the hidden page layer fetches no tiles of its own", tiles.every((t) => t.url.includes("?zoom=3&")), JSON.stringify(tiles));
  // The answered tiles are recoloured in the workers and laid over the first images: red throughout.
  const zoomed = [];
  for (let i = 0; i < 4; i++) zoomed.push((await colours(page, "compare-zoomed.png", [[340, 170]], ZOOMED))[0]);
  check("zoomed in: the new rectangle stays red as the tiles land", zoomed.every(isRed), JSON.stringify(zoomed));
  await page.evaluate((v) => globalThis.__KORVANEL_PAGE_CANVAS__.setView(v), VIEW);

  // Swapped: B is the base, A the overlay; the rectangle is blue.
  await page.evaluate((id) => globalThis.__KORVANEL_STORE__.getState().setCurrentPageId(id), revB);
  await waitFor(page, (id) => globalThis.__KORVANEL_PAGE_CANVAS__.shownPage() === id, revB, "revision B to show");
  await page.selectOption('select[aria-label="Compare page"]', revA);
  await compareShown(page);
  await page.evaluate((v) => globalThis.__KORVANEL_PAGE_CANVAS__.setView(v), VIEW);
  const [rect3, paper3] = await colours(page, "compare-swapped.png", [[360, 195], [150, 120]]);
  check("swapped: the rectangle only the base has is blue", isBlue(rect3), JSON.stringify(rect3));
  check("swapped: paper stays white", isWhite(paper3), JSON.stringify(paper3));

  await page.getByRole("button", { name: "Exit compare" }).click();
  await waitFor(page, () => document.querySelector('[data-testid="compare-panel"]') === null, null, "the panel to close");
  const [rect4] = await colours(page, "compare-exit.png", [[360, 195]]);
  check("exit: the page itself shows again", isDark(rect4), JSON.stringify(rect4));

  check("recolouring ran in workers", !warnings.some((w) => w.includes("Recolouring worker")), warnings.join(" | "));
  check("no page errors", errors.length === 0, errors.join(" | "));
}, async () => {
  await shutDown(browser, host);
  rmSync(tmpDir, { recursive: true, force: true });
});
