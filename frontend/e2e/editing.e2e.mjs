// Editing in headless Chromium against korvanel-devhost:
//   node e2e/editing.e2e.mjs <korvanel-devhost> <built front end> <fixture folder>
// An area with a cut-out from the context menu, a vertex dragged onto another area's corner,
// undo, redo, and a count copied to the next page; after each step the native store's
// get_all_markups holds what the front end holds.
import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { checklist, launchChromium, runChecked, shutDown, startDevhost } from "./devhostRun.mjs";
import { pageShown, settle, waitFor } from "./pageSteps.mjs";

const [devhostBin, distDir, fixtureDir] = process.argv.slice(2);
if (!devhostBin || !distDir || !fixtureDir) {
  console.error("usage: editing.e2e.mjs <korvanel-devhost> <dist> <fixtures>");
  process.exit(2);
}
const tmpDir = mkdtempSync(path.join(os.tmpdir(), "korvanel-editing-"));
const checks = checklist("e2e editing");
const { check } = checks;
const canonical = (list) => JSON.stringify(list.map(({ id, type, pageId, paths, properties }) => ({ id, type, pageId, paths, properties })));

/** World points to page pixels through the canvas's current view. */
async function toScreen(page, points) {
  const { view, box } = await page.evaluate(() => {
    const r = document.querySelector('[data-testid="page-surface"]').getBoundingClientRect();
    return { view: globalThis.__KORVANEL_PAGE_CANVAS__.getView(), box: { x: r.left, y: r.top } };
  });
  return points.map(([wx, wy]) => [box.x + wx * view.scale + view.x, box.y + wy * view.scale + view.y]);
}

async function clickWorld(page, points, options = {}) {
  for (const [x, y] of await toScreen(page, points)) {
    await page.mouse.move(x, y);
    await page.mouse.click(x, y, options);
  }
}

async function dragWorld(page, from, to) {
  const [[x0, y0], [x1, y1]] = await toScreen(page, [from, to]);
  await page.mouse.move(x0, y0);
  await page.mouse.down();
  await page.mouse.move(x1, y1, { steps: 12 });
  await page.mouse.up();
}

const local = (page, pageId) => page.evaluate((id) => globalThis.__KORVANEL_STORE__.getState().currentProject.markups[id] ?? [], pageId);

/** Waits until the native store holds the front end's markups of the page (its updates are coalesced). */
async function nativeMatches(page, pageId, what) {
  const last = await settle(
    () => page.evaluate(async (id) => ({
      native: await globalThis.__KORVANEL_SHELL__.invoke("get_all_markups", { pageId: id }),
      local: globalThis.__KORVANEL_STORE__.getState().currentProject.markups[id] ?? [],
    }), pageId),
    (both) => canonical(both.native) === canonical(both.local),
  );
  check(`${what}: get_all_markups equals the front end`, canonical(last.native) === canonical(last.local), `${canonical(last.native).slice(0, 300)} vs ${canonical(last.local).slice(0, 300)}`);
}

let host;
let browser;
await runChecked(checks, async () => {
  host = await startDevhost(devhostBin, distDir, { XDG_DATA_HOME: path.join(tmpDir, "data") }, true);
  browser = await launchChromium();
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(host.url);
  await page.waitForSelector('[data-testid="app-layout"]', { timeout: 20000 });
  const pageId = await page.evaluate(async (file) => {
    const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().createProject("Editing");
    await s().uploadPdfs([{ path: file, name: "letter.pdf" }]);
    s().setPageScale(s().currentPageId, { id: "arch-1-4", name: `1/4" = 1'0"`, category: "architectural", pixelsPerFoot: 54, displayUnit: "ft" });
    return s().currentPageId;
  }, path.join(fixtureDir, "letter.pdf"));
  await pageShown(page);
  // Half a pixel a world unit from a whole-pixel origin: the clicks land on the world points exactly.
  await page.evaluate(() => globalThis.__KORVANEL_PAGE_CANVAS__.setView({ scale: 0.5, x: 20, y: 20 }));

  // A 10' x 10' area, a second one to the right, and a 100 x 100 cut-out from the context menu.
  await page.keyboard.press("1");
  await clickWorld(page, [[300, 300], [840, 300], [840, 840], [300, 840]]);
  await page.keyboard.press("Enter");
  await clickWorld(page, [[1000, 300], [1270, 300], [1270, 840], [1000, 840]]);
  await page.keyboard.press("Enter");
  await page.keyboard.press("v");
  await clickWorld(page, [[400, 700]], { button: "right" });
  await page.getByRole("menuitem", { name: "Cut Out Area" }).click();
  await clickWorld(page, [[400, 400], [500, 400], [500, 500], [400, 500]]);
  await page.keyboard.press("Enter");
  const [area] = await local(page, pageId);
  check("context menu: the cut-out is a hole of the area", area.paths.length === 3 && JSON.stringify(area.properties.holeIndices) === "[2]", JSON.stringify(area).slice(0, 300));
  check("context menu: the cut-out is subtracted", Math.abs(area.properties.value - (540 * 540 + 270 * 540 - 100 * 100)) < 1e-6, String(area.properties.value));
  await nativeMatches(page, pageId, "area with a cut-out");

  // Select the first ring by its edge, then drag its corner near the second ring's corner: it snaps there.
  await page.keyboard.press("v");
  await clickWorld(page, [[570, 300]]);
  const selected = await page.evaluate(() => globalThis.__KORVANEL_STORE__.getState().selectedMarkupIds);
  check("select tool: a click on an edge selects the area", selected.length === 1 && selected[0] === area.id, JSON.stringify(selected));
  await dragWorld(page, [840, 840], [995, 846]);
  const dragged = (await local(page, pageId))[0];
  check("vertex drag: the corner snaps onto the other ring's corner", JSON.stringify(dragged.paths[0][2]) === JSON.stringify({ x: 1000, y: 840 }), JSON.stringify(dragged.paths[0]));
  await nativeMatches(page, pageId, "vertex drag");

  await page.keyboard.press("Control+z");
  await waitFor(page, (id) => JSON.stringify(globalThis.__KORVANEL_STORE__.getState().currentProject.markups[id][0].paths[0][2]) === '{"x":840,"y":840}', pageId, "the undo");
  check("Ctrl+Z restores the original points exactly", JSON.stringify((await local(page, pageId))[0].paths) === JSON.stringify(area.paths));
  await nativeMatches(page, pageId, "undo");
  await page.keyboard.press("Control+Shift+Z");
  await waitFor(page, (id) => JSON.stringify(globalThis.__KORVANEL_STORE__.getState().currentProject.markups[id][0].paths[0][2]) === '{"x":1000,"y":840}', pageId, "the redo");
  check("Ctrl+Shift+Z redoes the drag", JSON.stringify((await local(page, pageId))[0].paths) === JSON.stringify(dragged.paths));
  await nativeMatches(page, pageId, "redo");

  // Two counts, selected with a box, copied, pasted on the next page at +20,+20.
  await page.keyboard.press("4");
  await clickWorld(page, [[300, 1100], [400, 1100]]);
  await page.keyboard.press("v");
  await dragWorld(page, [250, 1050], [450, 1150]);
  await waitFor(page, () => globalThis.__KORVANEL_STORE__.getState().selectedMarkupIds.length === 1, null, "the box selection");
  await page.keyboard.press("Control+c");
  await page.keyboard.press("PageDown");
  await pageShown(page);
  await page.evaluate(() => globalThis.__KORVANEL_PAGE_CANVAS__.setView({ scale: 0.5, x: 20, y: 20 }));
  await page.keyboard.press("Control+v");
  const next = await page.evaluate(() => globalThis.__KORVANEL_STORE__.getState().currentPageId);
  const pasted = await local(page, next);
  check("paste: the count lands on the next page at +20,+20", next !== pageId && pasted.length === 1 && JSON.stringify(pasted[0].paths) === JSON.stringify([[{ x: 320, y: 1120 }, { x: 420, y: 1120 }]]), JSON.stringify(pasted).slice(0, 300));
  await nativeMatches(page, next, "paste");
  await nativeMatches(page, pageId, "the copied page");
  check("no page errors", errors.length === 0, errors.join(" | "));
}, async () => {
  await shutDown(browser, host);
  rmSync(tmpDir, { recursive: true, force: true });
});
