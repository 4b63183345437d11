// Shift and the snap toggle under a pointer held still, in the real window with real X input
// (xdotool under xvfb-run), where WebKitGTK gives each key event the modifiers from before it:
// Shift pressed and released without any pointer motion moves the crosshair off the corner it
// snapped to and back, with the marker and the badge; S does the same; the wheel zooms about the
// pointer and the crosshair follows the corner; a click with Shift held lands under the pointer and
// one after its release on the corner. The tool keys show and hide the crosshair at once, and in
// the comparison's drag mode the grab cursor goes with Shift's release.
//   node e2e/snap_still_pointer_window.e2e.mjs <korvanel> <fixture folder>
import path from "node:path";
import { clickTaken, inputTaken, keysTaken, runWindowTest, showPageQuarter, until, xdotool } from "./webdriver.mjs";

const QUARTER_INCH = { id: "arch-1-4", name: "quarter inch", category: "architectural", pixelsPerFoot: 54, displayUnit: "ft" };
const CORNER = [1400, 1400];
const FIRST = [600, 1800];
const POINTER = [1408, 1400];

await runWindowTest("snap still pointer window", "<korvanel> <fixtures>", async ({ args: [, fixtureDir], app, check }) => {
  const key = (...keys) => keysTaken(app.sync, ...keys);
  const pageId = await app.script(
    `const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().createProject("Still Pointer");
    await s().uploadPdfs([{ path: arguments[0], name: "cad_lights_turned.pdf" }]);
    return s().currentPageId;`,
    path.join(fixtureDir, "cad_lights_turned.pdf"),
  );
  const at = await showPageQuarter(app, pageId, QUARTER_INCH);
  /** What the crosshair shows, in screen pixels, and the world point under a screen point. */
  const shown = () =>
    app.sync(`const svg = document.querySelector('[data-testid="snap-cursor"]'); const c = svg.querySelector("circle"); const box = svg.getBoundingClientRect();
      const badge = svg.querySelector("text");
      return { shown: svg.style.display !== "none", at: [window.screenX + box.left + Number(c.getAttribute("cx")), window.screenY + box.top + Number(c.getAttribute("cy"))],
        marker: svg.querySelector('rect[fill="#10B981"]').style.display !== "none", badge: badge.style.display === "none" ? null : badge.textContent,
        cursor: document.querySelector('[data-testid="page-surface"]').style.cursor };`);
  const screenOf = ([wx, wy]) =>
    app.sync(`const b = document.querySelector('[data-testid="page-surface"]').getBoundingClientRect(); const v = globalThis.__KORVANEL_PAGE_CANVAS__.getView();
      return [window.screenX + b.left + arguments[0] * v.scale + v.x, window.screenY + b.top + arguments[1] * v.scale + v.y];`, [wx, wy]);
  const near = (a, b, tolerance = 0.75) => a.every((v, i) => Math.abs(v - b[i]) <= tolerance);
  /** Waits for the crosshair to show `ok`; answers what it shows then, or when `ms` have passed. */
  const settled = async (ok, ms = 15000) => {
    let last = await shown();
    for (const end = Date.now() + ms; Date.now() < end && !ok(last); await new Promise((r) => setTimeout(r, 50))) last = await shown();
    return last;
  };

  // A room whose corner the run below snaps to; the run's first point; the pointer then 8 world
  // units (2 pixels) right of the corner.
  xdotool("mousemove", "--sync", ...at(100, 100));
  await key("1");
  for (const [x, y] of [[400, 400], [1400, 400], CORNER, [400, 1400]]) await clickTaken(app.sync, at(x, y), `the room's corner ${x},${y}`);
  await key("Return");
  await key("2");
  await clickTaken(app.sync, at(...FIRST), "the run's first point");
  xdotool("mousemove", "--sync", ...at(...POINTER));
  const pointer = at(...POINTER);
  const onCorner = await settled((c) => c.marker);
  check("setup: the crosshair sits on the corner with the marker", onCorner.marker && near(onCorner.at, at(...CORNER)), JSON.stringify(onCorner));

  // Shift pressed and released as real keys, no pointer motion in between.
  if (!(await inputTaken(app.sync, "keydown", () => xdotool("keydown", "shift")))) throw new Error("the page never took Shift");
  const shifted = await settled((c) => !c.marker);
  check("a real Shift press under the still pointer: the marker goes, the crosshair moves onto the pointer, the badge with it",
    !shifted.marker && near(shifted.at, pointer) && shifted.badge !== onCorner.badge, JSON.stringify({ shifted, onCorner }));
  xdotool("keyup", "shift");
  const released = await settled((c) => c.marker);
  check("its real release: back on the corner with the marker and the badge", released.marker && near(released.at, at(...CORNER)) && released.badge === onCorner.badge, JSON.stringify(released));

  // S as a real key tap: snapping off, then on again (a tap may pan the view a step: back home).
  const homeView = await app.sync(`return globalThis.__KORVANEL_PAGE_CANVAS__.getView();`);
  const home = () => app.sync(`globalThis.__KORVANEL_PAGE_CANVAS__.setView(arguments[0]); return true;`, [homeView]);
  const snapping = (on) => until(app, `return globalThis.__KORVANEL_STORE__.getState().preferences.snapEnabled === arguments[0]`, `snapping ${on ? "on" : "off"}`, [on], 15000);
  await key("s");
  await snapping(false);
  const snapOff = await settled((c) => !c.marker);
  check("S under the still pointer: snapping off, the marker goes at once", !snapOff.marker && near(snapOff.at, pointer, 16), JSON.stringify(snapOff));
  await home();
  await key("s");
  await snapping(true);
  await home();
  const snapOn = await settled((c) => c.marker);
  check("S again: the marker is back on the corner", snapOn.marker && near(snapOn.at, at(...CORNER)), JSON.stringify(snapOn));

  // Five real wheel steps up zoom about the still pointer: the snapped corner moves on the screen.
  const scaleBefore = await app.sync(`return globalThis.__KORVANEL_PAGE_CANVAS__.getView().scale`);
  xdotool("click", "--repeat", 5, "--delay", 60, 4);
  await until(app, `return globalThis.__KORVANEL_PAGE_CANVAS__.getView().scale > arguments[0] * 2`, "the wheel zoom", [scaleBefore]);
  const corner = await screenOf(CORNER);
  const zoomed = await settled((c) => near(c.at, corner));
  check("real wheel steps under the still pointer: the crosshair follows the corner to its new place", zoomed.marker && near(zoomed.at, corner) && !near(corner, at(...CORNER), 2), JSON.stringify({ zoomed, corner }));

  // A click with Shift held lands under the pointer; after the release, the next on the corner.
  xdotool("keydown", "shift");
  await settled((c) => !c.marker);
  if (!(await inputTaken(app.sync, "pointerup", () => xdotool("click", 1)))) throw new Error("the page never took the click with Shift held");
  xdotool("keyup", "shift");
  await settled((c) => c.marker);
  // Past the double-click time: two presses on one spot would otherwise finish the run.
  await new Promise((r) => setTimeout(r, 800));
  if (!(await inputTaken(app.sync, "pointerup", () => xdotool("click", 1)))) throw new Error("the page never took the click after Shift");
  await key("Return");
  const run = await until(app, `return (globalThis.__KORVANEL_STORE__.getState().currentProject.markups[arguments[0]] ?? []).find((m) => m.type === "linear")`, "the run", [pageId]);
  const [points] = run.paths;
  const landed = (p, [x, y], tolerance) => p !== undefined && Math.abs(p.x - x) <= tolerance && Math.abs(p.y - y) <= tolerance;
  check(
    "the click with Shift held lands under the pointer, the one after its release on the corner",
    points.length === 3 && landed(points[1], POINTER, 0.01) && landed(points[2], CORNER, 0),
    JSON.stringify(points),
  );

  // Tool keys under the still pointer: V gives the system cursor back, 2 the crosshair.
  await key("v");
  const selecting = await settled((c) => !c.shown);
  check("V under the still pointer: the crosshair goes, the system cursor comes back", !selecting.shown && selecting.cursor !== "none", JSON.stringify(selecting));
  await key("2");
  const drawing = await settled((c) => c.shown);
  check("2 under the still pointer: the crosshair comes at once", drawing.shown && drawing.cursor === "none" && near(drawing.at, pointer), JSON.stringify(drawing));

  // The comparison's drag mode: Shift held shows that a press would grab the overlay; released, not.
  await app.script(`const s = globalThis.__KORVANEL_STORE__.getState(); s.startCompare(); globalThis.__KORVANEL_STORE__.getState().setCompareAlignmentMode("drag"); return true;`);
  const surfaceCursor = () => app.sync(`return document.querySelector('[data-testid="page-surface"]').style.cursor`);
  const cursorIs = (want) => until(app, `return document.querySelector('[data-testid="page-surface"]').style.cursor === arguments[0]`, `the ${want} cursor`, [want], 15000).then(() => want, surfaceCursor);
  xdotool("keydown", "shift");
  const grab = await cursorIs("grab");
  xdotool("keyup", "shift");
  const afterGrab = await cursorIs("default");
  check("comparing in drag mode: a real Shift press shows the grab cursor and its release takes it away", grab === "grab" && afterGrab === "default", JSON.stringify({ grab, afterGrab }));
});
