// The real window on a HiDPI screen (GDK_SCALE=2 under xvfb-run, 2800 x 1800) with openbox and real
// X pointer and key input (xdotool): the first page image drawn at the screen's device pixels, a
// calibration, an area closed by a double-click on its first point and its corner dragged, a run
// finished by a jittered double-click, with measured values right at two device pixels a CSS
// pixel; Escape and a right-click in the middle of a drag leave the markup where it was; a pan
// over the sidebar follows the pointer the whole way; a double-click on the title bar maximises
// and restores and the canvas keeps its view; a drag on the title moves the window and the first
// click after it is taken; a 640 x 480 window keeps the view.
//   GDK_SCALE=2 node e2e/hidpi_window.e2e.mjs <korvanel> <fixture folder>
import path from "node:path";
import { clickTaken, halfScaleView, inputTaken, keysTaken, mainWindowGeometry, mainWindowId, openNotingPageImages, pageImageZooms, runWindowTest, until, xdotool } from "./webdriver.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

await runWindowTest("hidpi window", "<korvanel> <fixtures>", async ({ args: [, fixtureDir], app, check }) => {
  const S = (expr, ...args) => app.script(`const s = globalThis.__KORVANEL_STORE__.getState(); return (${expr});`, ...args);
  const key = (...keys) => keysTaken(app.sync, ...keys);
  const dpr = await app.sync(`return devicePixelRatio`);
  check("the web view has two device pixels a CSS pixel", dpr === 2, String(dpr));
  /** The screen point (device pixels) of a client point (CSS pixels) of the page. */
  const screenOf = ({ x, y }) => {
    const win = mainWindowGeometry();
    return [Math.round(win.X + x * dpr), Math.round(win.Y + y * dpr)];
  };
  const centre = (selector, text) =>
    until(app, `const e = [...document.querySelectorAll(arguments[0])].find((x) => x.getBoundingClientRect().width > 0 && (!arguments[1] || x.textContent.trim() === arguments[1]));
      if (!e) return null;
      const r = e.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`, selector, [selector, text]).then(screenOf);
  const click = async (at, what, options) => clickTaken(app.sync, at, what, options);
  const markupsNow = () => S(`s.currentProject.markups[s.currentPageId] ?? []`);
  const canvasState = () =>
    app.sync(`const b = document.querySelector('[data-testid="page-surface"]').getBoundingClientRect();
      const c = document.querySelector('[data-testid="page-surface"] canvas');
      return { view: globalThis.__KORVANEL_PAGE_CANVAS__.getView(), css: [Math.round(b.width), Math.round(b.height)], backing: [c.width, c.height] };`);
  const backsAtDevicePixels = (st) => st.backing[0] === st.css[0] * dpr && st.backing[1] === st.css[1] * dpr;

  // The page, its image requests noted: the first is drawn at the fitted view's device pixels.
  const opened = await openNotingPageImages(app, "HiDPI Clinic", path.join(fixtureDir, "letter.pdf"));
  const zooms = await pageImageZooms(app);
  const deviceFit = Math.ceil(Math.min(opened.width / 612, opened.height / 792) * 0.9 * dpr * 1000) / 1000;
  check("the first page image has the fitted page's device pixels, the zoom-3 image follows", opened.shown && zooms[0] === deviceFit && zooms.at(-1) === 3, JSON.stringify({ zooms, deviceFit }));
  check("the canvas draws at device pixels", backsAtDevicePixels(await canvasState()), JSON.stringify(await canvasState()));

  // A view at half a CSS pixel a world unit, on whole pixels; world points to screen points.
  const place = await halfScaleView(app);
  const at = (wx, wy) => screenOf({ x: place.left + wx * 0.5, y: place.top + wy * 0.5 });
  /** A real drag of the left button through `points` (world), with `during` run after the first half. */
  async function drag(points, during = async () => {}) {
    xdotool("mousemove", "--sync", ...at(...points[0]));
    if (!(await inputTaken(app.sync, "pointerdown", () => xdotool("mousedown", 1)))) throw new Error("the page never took the press");
    const half = Math.ceil(points.length / 2);
    for (const p of points.slice(1, half)) {
      xdotool("mousemove", "--sync", ...at(...p));
      await sleep(40);
    }
    await during();
    for (const p of points.slice(half)) {
      xdotool("mousemove", "--sync", ...at(...p));
      await sleep(40);
    }
    if (!(await inputTaken(app.sync, "pointerup", () => xdotool("mouseup", 1)))) throw new Error("the page never took the release");
  }

  // Calibration between two clicks 540 world units apart, typed as 5 feet.
  await click(await centre('[data-testid="scale-selector"]'), "the scale selector");
  await click(await centre('[role="menuitem"]', "Calibrate Scale"), "Calibrate Scale");
  await until(app, `return !document.querySelector('[role="menu"]')`, "the menu to close");
  await click(at(100, 100), "the first calibration point");
  await click(at(640, 100), "the second calibration point");
  await until(app, `return document.activeElement?.closest('[data-testid="calibration-dialog"]') != null`, "the calibration field");
  await key("5");
  await key("Return");
  const ppf = await until(app, `const s = globalThis.__KORVANEL_STORE__.getState(); const p = s.getPageScale(s.currentPageId).pixelsPerFoot; return Math.abs(p - 108) < 0.01 ? p : null;`, "the calibrated scale").catch(() => null);
  check("calibration: clicks 540 units apart at two device pixels a CSS pixel give 108 a foot", ppf !== null, JSON.stringify(await S(`s.getPageScale(s.currentPageId)`)));

  // An area of 540 x 540 units closed by a double-click on its first corner: four corners, 25 ft².
  xdotool("mousemove", "--sync", ...at(900, 900));
  await key("1");
  for (const [x, y] of [[100, 200], [640, 200], [640, 740], [100, 740]]) await click(at(x, y), `corner ${x},${y}`);
  await click(at(100, 200), "the first corner again", { repeat: 2 });
  const ring = await until(app, `const s = globalThis.__KORVANEL_STORE__.getState(); const a = (s.currentProject.markups[s.currentPageId] ?? []).find((m) => m.type === "area");
    return a?.paths.length === 1 && s.activeTool === "area" ? a.paths[0] : null;`, "the area");
  check("area: a double-click on the first corner closes the ring with four corners", JSON.stringify(ring) === JSON.stringify([{ x: 100, y: 200 }, { x: 640, y: 200 }, { x: 640, y: 740 }, { x: 100, y: 740 }]), JSON.stringify(ring));
  const areaRow = () =>
    until(app, `const row = [...document.querySelectorAll('[data-testid="takeoff-table"] tbody tr')].map((r) => r.textContent).find((t) => t.includes("ft²"));
      return row ?? null;`, "the area's row");
  check("area: the takeoff table shows 25.00 ft²", (await areaRow()).includes("25.00 ft²"), await areaRow());

  // A run finished by a double-click whose second press lands a device pixel or two off the first.
  await key("2");
  for (const [x, y] of [[800, 100], [800, 400]]) await click(at(x, y), `run point ${x},${y}`);
  const [ex, ey] = at(1000, 400);
  await inputTaken(app.sync, "pointerup", () => xdotool("mousemove", "--sync", ex, ey, "click", 1, "mousemove", "--sync", ex + 3, ey + 2, "click", 1), 2);
  const run = await until(app, `const s = globalThis.__KORVANEL_STORE__.getState(); const l = (s.currentProject.markups[s.currentPageId] ?? []).find((m) => m.type === "linear");
    return l?.paths.length === 1 ? l : null;`, "the run");
  check("run: a jittered double-click finishes it with the first press's point only", JSON.stringify(run.paths[0]) === JSON.stringify([{ x: 800, y: 100 }, { x: 800, y: 400 }, { x: 1000, y: 400 }]) && Math.abs(run.properties.value - 500) < 1e-9, JSON.stringify(run));

  // The corner the ring was closed on, dragged up 100 units: the area follows it, in one step.
  await key("v");
  const [area] = await markupsNow();
  await click(at(370, 200), "the area's top edge");
  await until(app, `return globalThis.__KORVANEL_STORE__.getState().selectedMarkupIds.includes(arguments[0])`, "the area to be selected", [area.id]);
  const steps = await S(`s.history.undoCount()`);
  await drag([[100, 200], [100, 170], [100, 140], [100, 120], [100, 100]]);
  let [moved] = await markupsNow();
  // (640 + 540) / 2 × 540 units² at 108 units a foot.
  check(
    "vertex drag: the first corner moves alone and the area becomes 27.31 ft², one undo step",
    JSON.stringify(moved.paths[0][0]) === JSON.stringify({ x: 100, y: 100 }) && moved.paths[0].length === 4 && Math.abs(moved.properties.value - 318600) < 0.5 && (await S(`s.history.undoCount()`)) === steps + 1,
    JSON.stringify([moved.paths, moved.properties.value, await S(`[s.history.undoCount(), s.history.getLastActionType()]`)]),
  );
  const ft2 = Number.parseFloat((await until(app, `const row = [...document.querySelectorAll('[data-testid="takeoff-table"] tbody tr')].map((r) => r.textContent).find((t) => t.includes("ft²") && !t.includes("25.00"));
    return row ?? null;`, "the new area")).replace(/^[^\d]*/, ""));
  check("vertex drag: the takeoff table shows 27.31 ft²", Math.abs(ft2 - 27.31) < 0.006, String(ft2));

  // Escape in the middle of a vertex drag, and a right-click in the middle of a move: nothing moves,
  // nothing is recorded, and the menu speaks of the area where it is.
  const before = JSON.stringify(moved.paths);
  await drag([[640, 740], [680, 760], [720, 780], [760, 800]], () => key("Escape"));
  await sleep(300);
  [moved] = await markupsNow();
  check("Escape mid-drag: the corner stays and no step is recorded", JSON.stringify(moved.paths) === before && (await S(`s.history.undoCount()`)) === steps + 1, JSON.stringify(moved.paths));
  await drag([[640, 500], [642, 500], [700, 500], [760, 500]], async () => {
    xdotool("click", 3);
    await until(app, `return !!document.querySelector('[data-testid="canvas-context-menu"]')`, "the context menu");
  });
  await sleep(300);
  [moved] = await markupsNow();
  const items = await app.sync(`return [...document.querySelectorAll('[data-testid="canvas-context-menu"] [role="menuitem"]')].map((e) => e.textContent)`);
  check(
    "right-click mid-drag: the area stays, no step is recorded, and the menu is the one of its edge under the pointer",
    JSON.stringify(moved.paths) === before && (await S(`s.history.undoCount()`)) === steps + 1 && JSON.stringify(items) === JSON.stringify(["Add Point", "Cut Out Area"]),
    JSON.stringify({ paths: moved.paths, items }),
  );
  await key("Escape");
  await until(app, `return !document.querySelector('[data-testid="canvas-context-menu"]')`, "the menu to close");

  // A pan with the middle button that leaves the canvas over the sidebar and ends there: the view
  // follows the pointer the whole way.
  const panFrom = (await canvasState()).view;
  const sidebar = await centre('[data-testid="sidebar"]');
  const [px, py] = at(300, 600);
  xdotool("mousemove", "--sync", px, py);
  xdotool("mousedown", 2);
  for (let x = px - 60; x >= sidebar[0]; x -= 60) {
    xdotool("mousemove", "--sync", x, py);
    await sleep(40);
  }
  xdotool("mousemove", "--sync", sidebar[0], py);
  await inputTaken(app.sync, "pointerup", () => xdotool("mouseup", 2));
  const travel = (sidebar[0] - px) / dpr;
  const panned = await until(app, `const v = globalThis.__KORVANEL_PAGE_CANVAS__.getView(); return Math.abs(v.x - arguments[0]) < 0.01 ? v : null;`, "the view to follow the pan", [panFrom.x + travel], 5000).catch(() => null);
  check("pan: a middle-button drag over the sidebar moves the view the pointer's whole way", panned !== null && panned.y === panFrom.y, JSON.stringify({ panFrom, travel, now: (await canvasState()).view }));
  await app.sync(`globalThis.__KORVANEL_PAGE_CANVAS__.setView(arguments[0]); return true;`, [panFrom]);

  // A double-click on the title bar maximises, another restores; the canvas keeps its view.
  const isMaximized = () => app.script(`return await globalThis.__KORVANEL_SHELL__.invoke("plugin:window|is_maximized", {});`);
  const restored = mainWindowGeometry();
  const viewBefore = (await canvasState()).view;
  await click(await centre(".kv-titlebar-name"), "the title", { repeat: 2 });
  const maxed = await until(app, `const b = document.querySelector('[data-testid="page-surface"]').getBoundingClientRect(); return innerWidth === 1400 && b.width > 1000 ? true : null;`, "the window to fill the screen").catch(() => false);
  const big = await canvasState();
  check("title bar: a double-click maximises the window to the screen", maxed && (await isMaximized()) === true && mainWindowGeometry().WIDTH === 2800, JSON.stringify([mainWindowGeometry(), await isMaximized()]));
  check("maximised: the view stays and the canvas draws at the new size's device pixels", JSON.stringify(big.view) === JSON.stringify(viewBefore) && backsAtDevicePixels(big), JSON.stringify(big));
  // Past the double-click time: two double-clicks in a row would count as one of four clicks.
  await sleep(1000);
  await click(await centre(".kv-titlebar-name"), "the title", { repeat: 2 });
  await until(app, `return innerWidth === 1280 ? true : null`, "the window to be restored").catch(() => null);
  const back = mainWindowGeometry();
  check("title bar: a second double-click restores the window where it was", (await isMaximized()) === false && back.WIDTH === restored.WIDTH && back.X === restored.X && back.Y === restored.Y, JSON.stringify([restored, back]));

  // A drag on the title moves the window by the pointer's travel; the click after it is taken.
  const title = await centre(".kv-titlebar-name");
  xdotool("mousemove", "--sync", ...title);
  xdotool("mousedown", 1);
  for (let i = 1; i <= 6; i++) {
    xdotool("mousemove", "--sync", title[0] - i * 20, title[1] + i * 10);
    await sleep(60);
  }
  xdotool("mouseup", 1);
  let after = mainWindowGeometry();
  for (const end = Date.now() + 10000; Date.now() < end && after.X !== back.X - 120; await sleep(100)) after = mainWindowGeometry();
  check("title bar: a drag moves the window by the pointer's travel", after.X === back.X - 120 && after.Y === back.Y + 60, JSON.stringify([back, after]));
  xdotool("mousemove", "--sync", ...at(1200, 300));
  await key("4");
  await click(at(1200, 300), "a count after the move");
  const counted = await until(app, `const s = globalThis.__KORVANEL_STORE__.getState(); const c = (s.currentProject.markups[s.currentPageId] ?? []).find((m) => m.type === "count");
    return c ? c.paths[0] : null;`, "the count", [], 5000).catch(() => null);
  check("after the move: the first click counts where it was pressed", JSON.stringify(counted) === JSON.stringify([{ x: 1200, y: 300 }]), JSON.stringify(counted));

  // 640 x 480 and back: the view stays, the canvas follows the size.
  const id = mainWindowId();
  const viewNow = (await canvasState()).view;
  xdotool("windowsize", id, 640 * dpr, 480 * dpr);
  await until(app, `return innerWidth === 640 && innerHeight === 480`, "the small window");
  const small = await until(app, `const c = document.querySelector('[data-testid="page-surface"] canvas'); const b = c.getBoundingClientRect(); return c.width === Math.round(b.width) * 2 ? true : null;`, "the small canvas").then(canvasState);
  xdotool("windowsize", id, 1280 * dpr, 800 * dpr);
  await until(app, `return innerWidth === 1280 && innerHeight === 800`, "the window back at its size");
  const large = await until(app, `const c = document.querySelector('[data-testid="page-surface"] canvas'); const b = c.getBoundingClientRect(); return c.width === Math.round(b.width) * 2 ? true : null;`, "the canvas back at its size").then(canvasState);
  check("640 x 480 and back: the view stays and the canvas follows the size", JSON.stringify(small.view) === JSON.stringify(viewNow) && JSON.stringify(large.view) === JSON.stringify(viewNow) && small.css[0] < large.css[0] && backsAtDevicePixels(small) && backsAtDevicePixels(large), JSON.stringify([small, large]));
}, { windowManager: true });
