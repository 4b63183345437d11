// The pointer held still over a CAD print in headless Chromium against korvanel-devhost: Shift
// pressed and released, snapping toggled with S, the view zoomed by the wheel, panned by a held
// key and fitted with F, the page turned, a point undone, the tool and the theme changed by keys.
// After each, the snap marker, the crosshair and the distance badge show the new state at once,
// and the next click lands where they showed. A calibration left by Escape takes its line along.
//   node e2e/snap_still_pointer.e2e.mjs <korvanel-devhost> <built front end> <fixture folder>
import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { checklist, launchChromium, openMainPage, runChecked, shutDown, startDevhost } from "./devhostRun.mjs";
import { clickWorld, pageShown, settle, sleep, tapLetter, waitFor } from "./pageSteps.mjs";

const [devhostBin, distDir, fixtureDir] = process.argv.slice(2);
if (!devhostBin || !distDir || !fixtureDir) {
  console.error("usage: snap_still_pointer.e2e.mjs <korvanel-devhost> <dist> <fixtures>");
  process.exit(2);
}
const tmpDir = mkdtempSync(path.join(os.tmpdir(), "korvanel-snap-still-"));
const checks = checklist("e2e snap still pointer");
const { check } = checks;
const QUARTER_INCH = { id: "arch-1-4", name: `1/4" = 1'0"`, category: "architectural", pixelsPerFoot: 54, displayUnit: "ft" };

/** What the crosshair shows: where (page pixels), whether the snap marker is on, the badge, the ink. */
const cursorShown = (page) =>
  page.evaluate(() => {
    const svg = document.querySelector('[data-testid="snap-cursor"]');
    const box = svg.getBoundingClientRect();
    const circle = svg.querySelector("circle");
    const badge = svg.querySelector("text");
    return {
      shown: svg.style.display !== "none",
      at: [box.left + Number(circle.getAttribute("cx")), box.top + Number(circle.getAttribute("cy"))],
      marker: svg.querySelector('rect[fill="#10B981"]').style.display !== "none",
      badge: badge.style.display === "none" ? null : badge.textContent,
      ink: circle.getAttribute("stroke"),
      cursor: document.querySelector('[data-testid="page-surface"]').style.cursor,
    };
  });

/** The page pixel of a world point through the canvas's current view. */
const screenOf = (page, [wx, wy]) =>
  page.evaluate(([x, y]) => {
    const r = document.querySelector('[data-testid="page-surface"]').getBoundingClientRect();
    const v = globalThis.__KORVANEL_PAGE_CANVAS__.getView();
    return [r.left + x * v.scale + v.x, r.top + y * v.scale + v.y];
  }, [wx, wy]);

/** The world point under a page pixel through the canvas's current view. */
const worldOf = (page, [sx, sy]) =>
  page.evaluate(([x, y]) => {
    const r = document.querySelector('[data-testid="page-surface"]').getBoundingClientRect();
    const v = globalThis.__KORVANEL_PAGE_CANVAS__.getView();
    return [(x - r.left - v.x) / v.scale, (y - r.top - v.y) / v.scale];
  }, [sx, sy]);

/** Whether the badge (feet, inches and sixteenths) reads `units` world units at 1/4" = 1'0". */
const badgeReads = (badge, units) => {
  const m = /^(?:(\d+)' )?(\d+)(?: (\d+)\/(\d+))?"$/.exec(badge ?? "");
  if (!m) return false;
  const inches = Number(m[1] ?? 0) * 12 + Number(m[2]) + (m[3] ? Number(m[3]) / Number(m[4]) : 0);
  return Math.abs(inches - (units / 54) * 12) <= 1 / 32 + 1e-9;
};

/** How many pixels of the calibration line's blue (0x3B82F6, darker where the page's ink is
 * under it) a screenshot shows in the 1 x 13 pixel column centred on a page point. */
async function calibrationBlue(page, [x, y]) {
  const png = await page.screenshot({ clip: { x: Math.round(x), y: Math.round(y) - 6, width: 1, height: 13 } });
  const pixels = await page.evaluate(async (b64) => {
    const img = new Image();
    img.src = `data:image/png;base64,${b64}`;
    await img.decode();
    const c = new OffscreenCanvas(img.width, img.height).getContext("2d");
    c.drawImage(img, 0, 0);
    return Array.from(c.getImageData(0, 0, img.width, img.height).data);
  }, png.toString("base64"));
  let blue = 0;
  for (let i = 0; i < pixels.length; i += 4) if (pixels[i + 2] - pixels[i] > 60 && pixels[i + 2] - pixels[i + 1] > 40) blue++;
  return blue;
}

const near = (a, b, tolerance = 0.75) => a.every((v, i) => Math.abs(v - b[i]) <= tolerance);
const CORNER = [1000, 1000];
const FIRST = [400, 1000];

let host;
let browser;
await runChecked(checks, async () => {
  host = await startDevhost(devhostBin, distDir, { XDG_DATA_HOME: path.join(tmpDir, "data") }, true);
  browser = await launchChromium();
  const { page, errors } = await openMainPage(browser, host);
  const pageId = await page.evaluate(async ([file, scale]) => {
    const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().createProject("Still pointer");
    await s().uploadPdfs([{ path: file, name: "cad_lights_turned.pdf" }]);
    const pdf = s().currentProject.pdfs[0];
    for (let i = 0; i < pdf.pageCount; i++) s().setPageScale(`${pdf.id}:${i}`, scale);
    return s().currentPageId;
  }, [path.join(fixtureDir, "cad_lights_turned.pdf"), QUARTER_INCH]);
  await pageShown(page);
  await page.evaluate(() => globalThis.__KORVANEL_PAGE_CANVAS__.setView({ scale: 0.5, x: 20, y: 20 }));
  const markups = (id) => page.evaluate((p) => globalThis.__KORVANEL_STORE__.getState().currentProject.markups[p] ?? [], id);

  // A room whose corner (1000, 1000) the run below snaps to.
  await page.keyboard.press("1");
  await clickWorld(page, [[600, 600], [1000, 600], CORNER, [600, 1000]]);
  await page.keyboard.press("Enter");
  // The run's first point, then the pointer 8 world units right of the corner (4 pixels).
  await page.keyboard.press("2");
  await clickWorld(page, [FIRST]);
  const still = await screenOf(page, [1008, 1000]);
  await page.mouse.move(...still);
  const snapped = await cursorShown(page);
  const cornerOnScreen = await screenOf(page, CORNER);
  check(
    "setup: over the corner's reach the crosshair sits on the corner with the marker, the badge measuring to it",
    snapped.shown && snapped.marker && near(snapped.at, cornerOnScreen) && badgeReads(snapped.badge, 600),
    JSON.stringify({ snapped, cornerOnScreen }),
  );

  // Shift held, then let go, the pointer still.
  await page.keyboard.down("Shift");
  const shifted = await cursorShown(page);
  check(
    "Shift pressed without a move: the marker goes, the crosshair moves onto the pointer, the badge measures to it",
    !shifted.marker && near(shifted.at, still) && badgeReads(shifted.badge, 608),
    JSON.stringify(shifted),
  );
  await page.keyboard.up("Shift");
  const unshifted = await cursorShown(page);
  check("Shift released without a move: back on the corner with the marker", unshifted.marker && near(unshifted.at, cornerOnScreen) && badgeReads(unshifted.badge, 600), JSON.stringify(unshifted));

  // S switches snapping off and on again. A tap of S may also pan the view a frame's step (S held
  // pans): the corner counts as within reach by the view the tap left.
  const homeView = () => page.evaluate(() => globalThis.__KORVANEL_PAGE_CANVAS__.setView({ scale: 0.5, x: 20, y: 20 }));
  await tapLetter(page, "s");
  const snapOff = await cursorShown(page);
  const preferenceOff = await page.evaluate(() => globalThis.__KORVANEL_STORE__.getState().preferences.snapEnabled);
  check("S switches snapping off under the still pointer: no marker, the crosshair on the pointer", preferenceOff === false && !snapOff.marker && near(snapOff.at, still), JSON.stringify(snapOff));
  await homeView();
  await tapLetter(page, "s");
  const snapOn = await cursorShown(page);
  const preferenceOn = await page.evaluate(() => globalThis.__KORVANEL_STORE__.getState().preferences.snapEnabled);
  const [ux, uy] = await worldOf(page, still);
  const inReach = Math.hypot(ux - CORNER[0], uy - CORNER[1]) < 12;
  const cornerNow = await screenOf(page, CORNER);
  check(
    "S again: snapping on, the marker and the corner come back when the corner is within reach",
    preferenceOn === true && snapOn.marker === inReach && near(snapOn.at, inReach ? cornerNow : still),
    JSON.stringify({ snapOn, preferenceOn, inReach, cornerNow }),
  );
  // A page that takes 400 ms over each press of S (drawing, say) handles the release that late:
  // the tap still toggles, counted from when the key moved.
  await page.evaluate(() => {
    globalThis.__E2E_SLOW_S__ = (e) => {
      for (const t = performance.now(); e.key === "s" && performance.now() - t < 400; );
    };
    addEventListener("keydown", globalThis.__E2E_SLOW_S__);
  });
  const busyTaps = [];
  for (let i = 0; i < 2; i++) {
    await tapLetter(page, "s");
    busyTaps.push(await page.evaluate(() => globalThis.__KORVANEL_STORE__.getState().preferences.snapEnabled));
  }
  await page.evaluate(() => removeEventListener("keydown", globalThis.__E2E_SLOW_S__));
  check("S tapped on a page slow to take the press: snapping off, then on again", JSON.stringify(busyTaps) === "[false,true]", JSON.stringify(busyTaps));
  await homeView();

  // The wheel zooms in about the pointer: the corner it snaps to moves on the screen.
  for (let i = 0; i < 4; i++) await page.mouse.wheel(0, -100);
  await waitFor(page, () => globalThis.__KORVANEL_PAGE_CANVAS__.getView().scale > 1, null, "the zoom");
  const zoomedCorner = await screenOf(page, CORNER);
  const zoomed = await cursorShown(page);
  check(
    "a wheel zoom under the still pointer: the crosshair follows the snapped corner to its new place",
    zoomed.marker && near(zoomed.at, zoomedCorner) && !near(zoomedCorner, cornerOnScreen, 1),
    JSON.stringify({ zoomed, zoomedCorner, cornerOnScreen }),
  );

  // W held pans the view until the corner is out of reach: the crosshair is then on the pointer,
  // and a click there without a move puts the run's next point under the pointer.
  await page.keyboard.down("w");
  await settle(() => worldOf(page, still), ([x, y]) => Math.hypot(x - CORNER[0], y - CORNER[1]) > 40, 15000);
  await page.keyboard.up("w");
  await sleep(100);
  const panned = await cursorShown(page);
  const underPointer = await worldOf(page, still);
  check(
    "W held under the still pointer pans the corner away: the marker goes, the crosshair stays on the pointer, the badge follows",
    !panned.marker && near(panned.at, still) && badgeReads(panned.badge, Math.hypot(underPointer[0] - FIRST[0], underPointer[1] - FIRST[1])),
    JSON.stringify({ panned, underPointer }),
  );
  await page.mouse.down();
  await page.mouse.up();
  await page.keyboard.press("Enter");
  const run = (await markups(pageId)).find((m) => m.type === "linear");
  const placed = run?.paths[0]?.[1];
  check(
    "the click after the pan, the pointer unmoved, lands under the pointer, not on the corner",
    placed && near([placed.x, placed.y], underPointer, 0.01),
    JSON.stringify({ run: run?.paths, underPointer }),
  );

  // F fits the page: the crosshair stays on the pointer; the badge measures from a new run's
  // first point, above and left of the pointer (the zoomed view shows little of the page).
  const second = [underPointer[0] - 200, underPointer[1] - 100];
  await clickWorld(page, [second]);
  await page.mouse.move(...still);
  const beforeFit = await page.evaluate(() => globalThis.__KORVANEL_PAGE_CANVAS__.getView());
  await page.keyboard.press("f");
  await waitFor(page, (v) => globalThis.__KORVANEL_PAGE_CANVAS__.getView().scale !== v.scale, beforeFit, "the fit");
  const fitted = await cursorShown(page);
  const underFitted = await worldOf(page, still);
  check(
    "F under the still pointer: the badge measures to the point now under the pointer",
    near(fitted.at, still) && badgeReads(fitted.badge, Math.hypot(underFitted[0] - second[0], underFitted[1] - second[1])),
    JSON.stringify({ fitted, underFitted }),
  );
  await page.keyboard.press("Escape");

  // Back over the corner, then Page Down: the next page has no corner there.
  await homeView();
  await page.mouse.move(still[0] + 1, still[1]);
  await page.mouse.move(...still);
  check("setup: the marker is back on the corner", (await cursorShown(page)).marker);
  await page.keyboard.press("PageDown");
  await pageShown(page);
  const nextPage = await page.evaluate(() => globalThis.__KORVANEL_STORE__.getState().currentPageId);
  const turned = await cursorShown(page);
  check("Page Down under the still pointer: no marker for a corner of the page left behind", nextPage !== pageId && !turned.marker && near(turned.at, still), JSON.stringify(turned));
  const underTurned = await worldOf(page, still);
  await page.mouse.down();
  await page.mouse.up();
  await page.keyboard.press("Escape");
  await page.keyboard.press("4");
  await page.mouse.down();
  await page.mouse.up();
  const [count] = (await markups(nextPage)).filter((m) => m.type === "count");
  const counted = count?.paths[0]?.[0];
  check("a click after the page turn lands under the pointer", counted && near([counted.x, counted.y], underTurned, 0.01), JSON.stringify({ count: count?.paths, underTurned }));
  // The counted point is a vertex under the pointer; undone, it no longer attracts it.
  const onCount = await settle(() => cursorShown(page), (c) => c.marker, 15000);
  await page.keyboard.press("Control+z");
  await waitFor(page, (id) => !(globalThis.__KORVANEL_STORE__.getState().currentProject.markups[id] ?? []).some((m) => m.paths.some((p) => p.length > 0)), nextPage, "the undo");
  const undone = await cursorShown(page);
  check("Ctrl+Z under the still pointer takes the marker off the point it undid", onCount.marker && !undone.marker && near(undone.at, still), JSON.stringify({ onCount, undone }));

  // Tool keys under the still pointer: the crosshair comes with a drawing tool and goes with select.
  await page.keyboard.press("v");
  const selecting = await cursorShown(page);
  check("V under the still pointer: the crosshair goes and the system cursor comes back", !selecting.shown && selecting.cursor !== "none", JSON.stringify(selecting));
  await page.keyboard.press("2");
  const drawing = await cursorShown(page);
  const drawnOn = await worldOf(page, still);
  check("2 under the still pointer: the crosshair comes at once, the system cursor hidden", drawing.shown && drawing.cursor === "none" && near(drawing.at, still), JSON.stringify(drawing));

  // A calibration ended by Escape after its first click, the pointer still: its line goes too.
  await page.click('[data-testid="scale-selector"]');
  await page.getByRole("menuitem", { name: "Calibrate Scale", exact: true }).click();
  const lineFrom = [drawnOn[0] - 300, drawnOn[1] - 150];
  const lineTo = [drawnOn[0] + 300, drawnOn[1] - 150];
  await clickWorld(page, [lineFrom]);
  await page.mouse.move(...(await screenOf(page, lineTo)));
  const midway = await screenOf(page, [drawnOn[0], drawnOn[1] - 150]);
  const lineShown = await settle(() => calibrationBlue(page, midway), (n) => n > 0, 15000);
  await page.keyboard.press("Escape");
  const lineLeft = await settle(() => calibrationBlue(page, midway), (n) => n === 0, 15000);
  check("Escape after the first calibration click takes the calibration line off the page", lineShown > 0 && lineLeft === 0, JSON.stringify({ lineShown, lineLeft }));
  await page.mouse.move(...still);

  // D toggles the theme: the crosshair takes the other ink.
  const inkBefore = drawing.ink;
  await tapLetter(page, "d");
  await settle(() => cursorShown(page), (c) => c.ink !== inkBefore, 15000);
  const themed = await cursorShown(page);
  check("D under the still pointer: the crosshair takes the new theme's ink", themed.ink !== inkBefore, JSON.stringify({ inkBefore, themed }));
  check("no page errors", errors.length === 0, errors.join(" | "));
}, async () => {
  await shutDown(browser, host);
  rmSync(tmpDir, { recursive: true, force: true });
});
