// Takeoff with the real pointer and keys (xdotool under xvfb-run, WebKit making the events) on a
// sheet stored portrait, shown landscape and cropped, and on one turned the other way: a scale
// calibrated by two clicks; an area with a cut-out, a run, a segment and a count, with wheel
// zooms and middle-button pans between the clicks, each click landing under the crosshair; undo
// and redo pressed in the middle of a shape, and a long chain of them; a vertex dragged, two
// markups selected and nudged; the area copied onto the other sheet; saved, reopened and
// exported, the export drawing each markup where the screen does; a shape whose markup an undo
// took away still made by Enter.
//   node e2e/turned_sheets_window.e2e.mjs <korvanel> <fixture folder>
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import path from "node:path";
import { ANSWER_DIALOGS, clickTaken, inputTaken, keysTaken, runWindowTest, screenPlace, showPageQuarter, until, xdotool } from "./webdriver.mjs";

const QUARTER_INCH = { id: "arch-1-4", name: "quarter inch", category: "architectural", pixelsPerFoot: 54, displayUnit: "ft" };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

await runWindowTest("turned sheets window", "<korvanel> <fixtures>", async ({ args: [, fixtureDir], work, app, check }) => {
  const S = (expr, ...args) => app.script(`const s = globalThis.__KORVANEL_STORE__.getState(); return (${expr});`, ...args);
  const key = (...keys) => keysTaken(app.sync, ...keys);
  const boxes = Object.fromEntries(readFileSync(path.join(fixtureDir, "odd_sheets.txt"), "utf8").trim().split("\n").filter((l) => !l.startsWith("#")).map((l) => l.split(/\s+/)).map(([name, ...n]) => [name, n.map(Number)]));
  const pdf = await app.script(
    `const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().createProject("Turned Sheets");
    await s().uploadPdfs([{ path: arguments[0], name: "odd_sheets.pdf" }]);
    return s().currentProject.pdfs[0].id;`,
    path.join(fixtureDir, "odd_sheets.pdf"),
  );
  const turned = boxes["rotate90-cropped"];
  const other = boxes.rotate270;
  const pageA = `${pdf}:${turned[0]}`;
  const pageB = `${pdf}:${other[0]}`;
  const markups = (pageId) => S(`s.currentProject.markups[arguments[0]] ?? []`, pageId);

  /** The screen point of a world point under the view shown now (not rounded). */
  const screenOf = (wx, wy) => app.sync(`const v = globalThis.__KORVANEL_PAGE_CANVAS__.getView(); const b = document.querySelector('[data-testid="page-surface"]').getBoundingClientRect();
    return [window.screenX + b.left + v.x + arguments[0] * v.scale, window.screenY + b.top + v.y + arguments[1] * v.scale, v.scale];`, [wx, wy]);
  /** A quarter pixel a world unit, on whole pixels, the page's corner 20 px in. */
  const quarterView = () => app.sync(`const b = document.querySelector('[data-testid="page-surface"]').getBoundingClientRect();
    globalThis.__KORVANEL_PAGE_CANVAS__.setView({ scale: 0.25, x: Math.ceil(b.left) - b.left + 20, y: Math.ceil(b.top) - b.top + 20 }); return true;`);
  /** The crosshair's centre on the screen. */
  const crosshair = () => app.sync(`const svg = document.querySelector('[data-testid="snap-cursor"]'); const c = svg.querySelector("circle"); const box = svg.getBoundingClientRect();
    return [window.screenX + box.left + Number(c.getAttribute("cx")), window.screenY + box.top + Number(c.getAttribute("cy"))];`);
  /** Every click: the pixel nearest the world point; answers the world point that pixel stands for. */
  const landed = [];
  const clickWorld = async (wx, wy, what, { underCrosshair = true } = {}) => {
    const [sx, sy] = await screenOf(wx, wy);
    const at = [Math.round(sx), Math.round(sy)];
    const inside = await app.sync(`const b = document.querySelector('[data-testid="page-surface"]').getBoundingClientRect(); const [x, y] = [arguments[0] - window.screenX, arguments[1] - window.screenY];
      return x > b.left && x < b.right && y > b.top && y < b.bottom;`, at);
    if (!inside) throw new Error(`${what}: the world point ${wx},${wy} is off the canvas at ${at}`);
    await clickTaken(app.sync, at, what);
    if (underCrosshair) landed.push({ what, at, crosshair: await crosshair() });
    return at;
  };
  const wheel = async (wx, wy, button, times) => {
    const [sx, sy, scale] = await screenOf(wx, wy);
    xdotool("mousemove", "--sync", Math.round(sx), Math.round(sy));
    xdotool("click", "--repeat", times, "--delay", 60, button);
    await until(app, `return globalThis.__KORVANEL_PAGE_CANVAS__.getView().scale !== arguments[0]`, "the wheel zoom", [scale]);
    await sleep(200);
  };
  const middlePan = async (dx, dy) => {
    const [sx, sy] = await screenPlace(app, '[data-testid="page-surface"]');
    const from = [Math.round(sx), Math.round(sy)];
    xdotool("mousemove", "--sync", ...from);
    if (!(await inputTaken(app.sync, "pointerdown", () => xdotool("mousedown", 2)))) throw new Error("the page never took the middle press");
    for (let i = 1; i <= 8; i++) {
      xdotool("mousemove", "--sync", from[0] + (dx * i) / 8, from[1] + (dy * i) / 8);
      await sleep(20);
    }
    if (!(await inputTaken(app.sync, "pointerup", () => xdotool("mouseup", 2)))) throw new Error("the page never took the middle release");
  };
  const shapeless = () => S(`Object.values(s.currentProject.markups).flat().filter((m) => !m.paths.some((p) => p.length >= (m.type === "area" ? 3 : m.type === "count" ? 1 : 2))).map((m) => m.type + " " + m.id)`);

  // Sheet A, shown at a quarter pixel a world unit; its box shows 1 in wide and 2 in tall (216 x
  // 432 world units). The scale comes from two clicks on the box's long edge, called 10 ft.
  const [, ax0, ay0, ax1, ay1] = turned.map((v) => v * 3);
  await showPageQuarter(app, pageA, QUARTER_INCH);
  await clickTaken(app.sync, await screenPlace(app, '[data-testid="scale-selector"]'), "the scale selector");
  await clickTaken(app.sync, await screenPlace(app, '[role="menuitem"]', "Calibrate Scale"), "Calibrate Scale");
  await until(app, `return !document.querySelector('[role="menu"]') && globalThis.__KORVANEL_STORE__.getState().isCalibrating`, "the calibration to start");
  await clickWorld(ax0, ay0, "the calibration's first point");
  // Its dialog takes the pointer at once.
  await clickWorld(ax0, ay1, "the calibration's second point", { underCrosshair: false });
  await until(app, `return document.activeElement?.closest('[data-testid="calibration-dialog"]') && document.activeElement.tagName === "INPUT"`, "the distance field");
  await key("1", "0", "Return");
  const pixelsPerFoot = await until(app, `const f = globalThis.__KORVANEL_STORE__.getState().currentProject.pageMetadata[arguments[0]]?.scale?.pixelsPerFoot; return f !== 54 && f`, "the calibrated scale", [pageA]);
  check("two clicks on the turned, cropped sheet's edge called 10 ft calibrate it to 43.2 world units a foot", Math.abs(pixelsPerFoot - 43.2) <= 43.2 * 0.01, JSON.stringify({ pixelsPerFoot }));
  const ft = (v) => v / pixelsPerFoot;
  await quarterView();

  // The area on the box: zoomed in by the wheel after the first corner, panned by the middle
  // button after the second; a cut-out of 2 x 1 ft from the context menu.
  await key("1");
  await clickWorld(ax0, ay0, "the area's first corner");
  await wheel(ax1, ay0, 4, 2);
  await clickWorld(ax1, ay0, "the area's second corner, zoomed in");
  await middlePan(120, -100);
  await clickWorld(ax1, ay1, "the area's third corner, panned");
  await wheel(ax0, ay1, 5, 2);
  await clickWorld(ax0, ay1, "the area's fourth corner, zoomed out");
  await key("Return");
  await until(app, `return (globalThis.__KORVANEL_STORE__.getState().currentProject.markups[arguments[0]] ?? []).some((m) => m.type === "area" && m.paths[0]?.length === 4)`, "the area", [pageA]);
  const crossOff = landed.filter((l) => Math.hypot(l.at[0] - l.crosshair[0], l.at[1] - l.crosshair[1]) > 1);
  check("every click landed under the crosshair, within 1 px, through zooms and pans", crossOff.length === 0, JSON.stringify(crossOff));
  const cx = (ax0 + ax1) / 2;
  const cy = (ay0 + ay1) / 2;
  const hx = 54;
  const hy = 27;
  await key("v");
  const [mx, my] = await screenOf(ax0 + 20, cy);
  xdotool("mousemove", "--sync", Math.round(mx), Math.round(my));
  if (!(await inputTaken(app.sync, "pointerup", () => xdotool("click", 3)))) throw new Error("the page never took the right click");
  await clickTaken(app.sync, await screenPlace(app, '[role="menuitem"]', "Cut Out Area"), "Cut Out Area");
  for (const [x, y] of [[cx - hx, cy - hy], [cx + hx, cy - hy], [cx + hx, cy + hy], [cx - hx, cy + hy]]) await clickWorld(x, y, `the cut-out's corner ${x},${y}`);
  await key("Return");
  await until(app, `return (globalThis.__KORVANEL_STORE__.getState().currentProject.markups[arguments[0]] ?? []).some((m) => m.type === "area" && m.paths.length === 2)`, "the cut-out", [pageA]);
  const [area] = (await markups(pageA)).filter((m) => m.type === "area");
  const offBy = (paths, want) => Math.max(...paths.flat().map((p, i) => Math.hypot(p.x - want[i][0], p.y - want[i][1])));
  const ringWant = [[ax0, ay0], [ax1, ay0], [ax1, ay1], [ax0, ay1], [cx - hx, cy - hy], [cx + hx, cy - hy], [cx + hx, cy + hy], [cx - hx, cy + hy]];
  // At a quarter pixel a world unit (the coarsest view used), one pixel is four world units.
  check("the area's corners are where they were clicked, within 1 px", offBy(area.paths, ringWant) <= 4, JSON.stringify(area.paths));
  const areaWant = ft(ax1 - ax0) * ft(ay1 - ay0) - ft(2 * hx) * ft(2 * hy);
  check(`the area with its cut-out measures 5 x 10 - 2.5 x 1.25 = ${areaWant} sq ft`, Math.abs(ft(ft(area.properties.value)) - areaWant) <= areaWant * 0.02, JSON.stringify(area.properties));

  // A run along two edges, a segment across the top and a count of the four corners.
  await quarterView();
  await key("2");
  for (const [x, y] of [[ax0, ay0 - 60], [ax1, ay0 - 60], [ax1 + 60, ay1]]) await clickWorld(x, y, "a run's point");
  await key("Return");
  await key("3");
  await clickWorld(ax0, ay1 + 60, "the segment's start");
  await clickWorld(ax1, ay1 + 60, "the segment's end");
  await key("4");
  for (const [x, y] of [[ax0 - 60, ay0], [ax1 + 120, ay0], [ax1 + 120, ay1 + 120], [ax0 - 60, ay1 + 120]]) await clickWorld(x, y, "a counted symbol");
  await key("Escape");
  await until(app, `return (globalThis.__KORVANEL_STORE__.getState().currentProject.markups[arguments[0]] ?? []).length === 4`, "four markups", [pageA]);
  const byType = Object.fromEntries((await markups(pageA)).map((m) => [m.type, m]));
  const run = Math.hypot(ax1 - ax0, 0) + Math.hypot(60, ay1 - ay0 + 60);
  const got = { linear: ft(byType.linear?.properties.value ?? 0), segment: ft(byType.segment?.properties.value ?? 0), count: byType.count?.properties.count };
  check("the run, the segment and the count measure the drawing", Math.abs(got.linear - ft(run)) <= 0.1 && Math.abs(got.segment - 5) <= 0.1 && got.count === 4, JSON.stringify({ got, want: ft(run) }));

  // Undo and redo in the middle of a shape: a run's first point, the markup it began deleted by
  // the Delete key and Ctrl+Z; then a first point, Ctrl+Z and Ctrl+Shift+Z, and Escape. Neither
  // leaves a markup with no shape, and a redo gives back what the undo took.
  const drawn = await S(`s.currentProject.markups`);
  const same = async () => JSON.stringify(await S(`s.currentProject.markups`)) === JSON.stringify(drawn);
  await key("2");
  await clickWorld(ax0, ay1 + 200, "a run begun, then deleted");
  await key("Delete", "ctrl+z");
  await sleep(300);
  const afterDelete = await shapeless();
  await key("ctrl+shift+z", "Escape");
  await sleep(300);
  check("a run begun, deleted by Delete, then Ctrl+Z: no markup is left with no shape", afterDelete.length === 0 && (await shapeless()).length === 0, JSON.stringify(afterDelete));
  check("... and Ctrl+Shift+Z gives back what that undo took", await same(), JSON.stringify(await markups(pageA)));
  await key("2");
  await clickWorld(ax0, ay1 + 200, "a run begun, then undone and redone");
  await key("ctrl+z", "ctrl+shift+z", "Escape");
  await sleep(300);
  check("a run's first point, Ctrl+Z, Ctrl+Shift+Z and Escape leave no markup with no shape and the drawing as it was", (await shapeless()).length === 0 && (await same()), JSON.stringify(await shapeless()));
  // The long chain: every step of the drawing undone, then every one redone.
  const depth = await S(`s.history.past.length`);
  await key(...Array(depth).fill("ctrl+z"));
  await until(app, `return Object.values(globalThis.__KORVANEL_STORE__.getState().currentProject.markups).flat().length === 0`, "everything undone").catch(() => false);
  const emptied = await S(`Object.values(s.currentProject.markups).flat().length`);
  await key(...Array(depth).fill("ctrl+shift+z"));
  await sleep(500);
  check(`${depth} undos take every markup back, ${depth} redos bring the drawing back exactly`, emptied === 0 && (await same()), JSON.stringify({ depth, emptied }));

  // The run's last point dragged 40 world units right; the run and the segment selected with
  // Shift and nudged 10 world units down by Shift+Down.
  await key("v");
  const [lx, ly] = [ax1 + 60, ay1];
  const [vx, vy] = await screenOf(lx, ly);
  xdotool("mousemove", "--sync", Math.round(vx), Math.round(vy));
  await clickTaken(app.sync, [Math.round(vx), Math.round(vy)], "the run");
  if (!(await inputTaken(app.sync, "pointerdown", () => xdotool("mousedown", 1)))) throw new Error("the page never took the press on the vertex");
  const [, , scale] = await screenOf(0, 0);
  for (let i = 1; i <= 8; i++) {
    xdotool("mousemove", "--sync", Math.round(vx + (40 * scale * i) / 8), Math.round(vy));
    await sleep(20);
  }
  xdotool("mouseup", 1);
  await until(app, `const r = globalThis.__KORVANEL_STORE__.getState().currentProject.markups[arguments[0]].find((m) => m.type === "linear"); return Math.abs(r.paths[0][2].x - arguments[1]) <= 4`, "the dragged vertex", [pageA, lx + 40]).catch(() => false);
  const dragged = (await markups(pageA)).find((m) => m.type === "linear");
  check("the run's last vertex dragged 40 world units right, the run measured again", Math.abs(dragged.paths[0][2].x - (lx + 40)) <= 4 && dragged.properties.value > byType.linear.properties.value, JSON.stringify(dragged.paths));
  await key("ctrl+z");
  await until(app, `const r = globalThis.__KORVANEL_STORE__.getState().currentProject.markups[arguments[0]].find((m) => m.type === "linear"); return r.paths[0][2].x === arguments[1]`, "the drag undone", [pageA, byType.linear.paths[0][2].x]).catch(() => false);
  // The drag left the run selected with that vertex, which a nudge would move alone.
  await key("Escape");
  await clickWorld(cx, ay0 - 60, "the run's edge");
  const [sgx, sgy] = await screenOf(cx, ay1 + 60);
  xdotool("keydown", "shift");
  await clickTaken(app.sync, [Math.round(sgx), Math.round(sgy)], "the segment, Shift held");
  xdotool("keyup", "shift");
  const chosen = await until(app, `return globalThis.__KORVANEL_STORE__.getState().selectedMarkupIds.length === 2 && globalThis.__KORVANEL_STORE__.getState().selectedMarkupIds`, "two markups selected").catch(() => []);
  await key("shift+Down");
  await sleep(300);
  const nudged = await markups(pageA);
  const movedBy = (type) => {
    const [was, now] = [byType[type], nudged.find((m) => m.type === type)];
    return now.paths.flat().map((p, i) => [p.x - was.paths.flat()[i].x, p.y - was.paths.flat()[i].y]);
  };
  check(
    "Shift-click selects the run and the segment; Shift+Down moves both 10 world units down, lengths kept",
    chosen.length === 2 && ["linear", "segment"].every((t) => movedBy(t).every(([dx, dy]) => dx === 0 && dy === 10)) && nudged.find((m) => m.type === "segment").properties.value === byType.segment.properties.value,
    JSON.stringify({ chosen, linear: movedBy("linear"), segment: movedBy("segment") }),
  );

  // The area copied onto the sheet turned the other way: pasted 20 world units right and down,
  // the same size.
  await key("Escape");
  await clickWorld(ax0, cy, "the area's left edge");
  await until(app, `return globalThis.__KORVANEL_STORE__.getState().selectedMarkupIds[0] === arguments[0]`, "the area selected", [area.id]);
  await key("ctrl+c");
  await showPageQuarter(app, pageB, QUARTER_INCH);
  const [sbx, sby] = await screenOf(0, 0);
  xdotool("mousemove", "--sync", Math.round(sbx) + 40, Math.round(sby) + 40);
  await key("ctrl+v");
  await until(app, `return (globalThis.__KORVANEL_STORE__.getState().currentProject.markups[arguments[0]] ?? []).length === 1`, "the pasted area", [pageB]);
  const [pasted] = await markups(pageB);
  const shifted = area.paths.map((ring) => ring.map((p) => ({ x: p.x + 20, y: p.y + 20 })));
  check("Ctrl+C on the turned, cropped sheet and Ctrl+V on the one turned the other way: the copy 20 right and down, the same size",
    JSON.stringify(pasted.paths) === JSON.stringify(shifted) && pasted.properties.value === area.properties.value, JSON.stringify(pasted));

  // Saved and reopened: the same markups.
  const before = await S(`s.currentProject.markups`);
  const kvn = path.join(work, "turned.kvn");
  const reopened = await app.script(`const s = () => globalThis.__KORVANEL_STORE__.getState();
    globalThis.__KORVANEL_STORE__.setState({ projectFilePath: arguments[0] });
    const saved = await s().saveProjectToFile();
    s().createProject("Other");
    await s().openProjectByPath(arguments[0]);
    for (let i = 0; i < 200 && Object.values(s().pdfOpenStates).some((v) => v !== "open"); i++) await new Promise((r) => setTimeout(r, 50));
    return { saved, markups: s().currentProject.markups, pdf: s().currentProject.pdfs[0].id, path: s().currentProject.pdfs[0].path };`, kvn);
  check("saved and reopened, the project holds the same markups", reopened.saved !== false && JSON.stringify(reopened.markups) === JSON.stringify(before), JSON.stringify(Object.keys(reopened.markups ?? {})));
  if (await app.sync(`return !!document.querySelector('[data-testid="help-guide"]')`)) await key("Escape");

  // The export of both sheets: each markup burnt in where it was drawn on the page as shown.
  const out = path.join(work, "turned-export.pdf");
  await app.script(`${ANSWER_DIALOGS}
    globalThis.__E2E_DIALOG__ = (c) => (c === "plugin:dialog|save" ? arguments[0] : undefined);
    globalThis.__KORVANEL_STORE__.getState().openExportDialog();
    return true;`, out);
  await clickTaken(app.sync, await screenPlace(app, '[data-testid="export-dialog"] label', "All Pages"), "All Pages");
  await clickTaken(app.sync, await screenPlace(app, '[data-testid="export-dialog"] button', "Export"), "Export");
  await until(app, `return [...document.querySelectorAll('[data-sonner-toast]')].some((t) => t.textContent.includes("Export successful!"))`, "the export", [], 60000);
  const pixels = (n, points) => {
    const ppm = path.join(work, "render.ppm");
    execFileSync("mutool", ["draw", "-q", "-r", "144", "-o", ppm, out, String(n)], { stdio: ["ignore", "ignore", "ignore"] });
    const data = readFileSync(ppm);
    const header = data.subarray(0, 40).toString("latin1").match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
    const [width, start] = [Number(header[1]), header[0].length];
    return points.map(([wx, wy]) => {
      // Two pixels a point; the most coloured pixel within a point: a hairline falls between pixels.
      let best = null;
      for (let dy = -2; dy <= 2; dy++) for (let dx = -2; dx <= 2; dx++) {
        const [x, y] = [Math.round((wx * 2) / 3) + dx, Math.round((wy * 2) / 3) + dy];
        const c = [...data.subarray(start + (y * width + x) * 3, start + (y * width + x) * 3 + 3)];
        if (!best || Math.max(...c) - Math.min(...c) > Math.max(...best) - Math.min(...best)) best = c;
      }
      return best;
    });
  };
  const coloured = (c) => Math.max(...c) - Math.min(...c) > 60;
  const plain = (c) => Math.max(...c) - Math.min(...c) < 20;
  const runPoint = [cx, ay0 - 60 + 10];
  const countPoint = [ax1 + 120, ay1 + 120];
  const ringPoint = [ax0, cy];
  const pastedPoint = [pasted.paths[0][0].x, (pasted.paths[0][0].y + pasted.paths[0][3].y) / 2];
  const [onA, offA] = [pixels(turned[0] + 1, [runPoint, countPoint, ringPoint]), pixels(turned[0] + 1, [[cx, ay0 - 140], [ax1 + 200, ay1 + 200]])];
  const [onB] = [pixels(other[0] + 1, [pastedPoint])];
  check("the export draws the run, the count and the area's ring of the turned, cropped sheet where the screen did, and nothing beside them",
    onA.every(coloured) && offA.every(plain), JSON.stringify({ onA, offA }));
  check("the export draws the copy pasted on the sheet turned the other way where the screen did", onB.every(coloured), JSON.stringify({ onB, pastedPoint }));

  // A count's click on the other sheet, then a run's two points, Ctrl+Z (the count goes) and
  // Enter: the run shown is made.
  await showPageQuarter(app, pageB, QUARTER_INCH);
  const [bx0, by0, bx1] = other.slice(1).map((v) => v * 3);
  await key("4");
  await clickWorld(bx0 - 60, by0, "a counted symbol on the other sheet");
  await key("2");
  const runB = [[bx0, by0 - 60], [bx1, by0 - 60]];
  for (const [x, y] of runB) await clickWorld(x, y, "a run's point on the other sheet");
  await key("ctrl+z");
  await until(app, `return !(globalThis.__KORVANEL_STORE__.getState().currentProject.markups[arguments[0]] ?? []).some((m) => m.type === "count")`, "the count undone", [pageB]);
  await key("Return");
  await sleep(300);
  const afterEnter = (await markups(pageB)).filter((m) => m.type !== "area");
  check("a run's points, Ctrl+Z and Enter: the undo takes the count, the run shown is made where it was clicked",
    afterEnter.length === 1 && afterEnter[0].type === "linear" && offBy(afterEnter[0].paths, runB) <= 4 && (await shapeless()).length === 0, JSON.stringify(afterEnter));
});
