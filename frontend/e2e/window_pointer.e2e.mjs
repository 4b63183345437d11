// The estimator's road in the real window with real X pointer and key input (xdotool), under
// xvfb-run: a preset from the scale menu (a portal under the title bar), calibration, an area and
// counts drawn with clicks, a save, the close button asking about the changes made since, the
// project opened again from its file with every markup, and a damaged PDF reported. Only the drag
// region moves the window.
//   node e2e/window_pointer.e2e.mjs <korvanel> <fixture folder>
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { checklist, runChecked } from "./devhostRun.mjs";
import { clickTaken, inputTaken, keysTaken, openAppSession, startDriver, until, xdotool } from "./webdriver.mjs";

const [binary, fixtureDir] = process.argv.slice(2);
if (!binary || !fixtureDir) {
  console.error("usage: window_pointer.e2e.mjs <korvanel> <fixtures>");
  process.exit(2);
}
const checks = checklist("e2e window pointer");
const { check } = checks;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const work = mkdtempSync(path.join(os.tmpdir(), "kv-window-pointer-"));

function windowPlace() {
  const id = xdotool("search", "--sync", "--onlyvisible", "--name", "^Korvanel$").split("\n")[0];
  const shell = Object.fromEntries(xdotool("getwindowgeometry", "--shell", id).split("\n").map((l) => l.split("=")));
  return { x: Number(shell.X), y: Number(shell.Y) };
}

/** A real click at a point of the page (client coordinates of the web view), once the page has taken it. */
async function clickAt(app, at) {
  const win = windowPlace();
  await clickTaken(app.sync, [win.x + at.x, win.y + at.y], JSON.stringify(at));
}

const key = (app, ...keys) => keysTaken(app.sync, ...keys);

// The centre of the first element matching a selector (and holding a text, when given).
const CENTRE = `const [selector, text] = arguments;
  const el = [...document.querySelectorAll(selector)].find((e) => text === undefined || e.textContent.trim() === text);
  if (!el) return null;
  const b = el.getBoundingClientRect();
  return b.width > 0 ? { x: b.left + b.width / 2, y: b.top + b.height / 2 } : null;`;
const centreOf = (app, selector, text) => until(app, CENTRE, `${selector} ${text ?? ""}`, text === undefined ? [selector] : [selector, text]);

const STATE = `const s = globalThis.__KORVANEL_STORE__.getState();
  return { scale: s.getPageScale(s.currentPageId), pageId: s.currentPageId, markups: s.currentProject?.markups ?? {},
    menu: !!document.querySelector('[role="menu"]'), toasts: [...document.querySelectorAll('[data-sonner-toast]')].map((t) => t.textContent) };`;

/** The state once `ok` holds for it, or the last one read after the deadline (a loaded machine is slow). */
async function settled(app, ok, timeout = 30000) {
  const end = Date.now() + timeout;
  for (;;) {
    const state = await app.sync(STATE);
    if (ok(state) || Date.now() > end) return state;
    await sleep(50);
  }
}

const PAGE_SHOWN = `const c = globalThis.__KORVANEL_PAGE_CANVAS__;
  return c && c.shownPage() === globalThis.__KORVANEL_STORE__.getState().currentPageId && !c.isLoading();`;

/** A view that puts even world units on whole pixels; answers the client point of a world point. */
async function alignedView(app) {
  const box = await app.sync(`const surface = document.querySelector('[data-testid="page-surface"]');
    const b = surface.getBoundingClientRect();
    const view = { scale: 0.5, x: Math.ceil(b.left) - b.left, y: Math.ceil(b.top) - b.top };
    globalThis.__KORVANEL_PAGE_CANVAS__.setView(view);
    return { left: b.left, top: b.top, view };`);
  await sleep(150);
  return ([wx, wy]) => ({ x: box.left + wx * box.view.scale + box.view.x, y: box.top + wy * box.view.scale + box.view.y });
}

/** The markups a project file holds, read through the native side. */
async function fileMarkups(app, kvn) {
  const text = await app.run(`const done = arguments[arguments.length - 1];
    globalThis.__KORVANEL_SHELL__.invoke("load_project_bundle", { path: arguments[0] }).then(done, (e) => done(String(e)));`, [kvn]);
  return JSON.parse(text).project.markups;
}

const countPoints = (markups) => Object.values(markups).flat().filter((m) => m.type === "count").reduce((n, m) => n + m.paths.flat().length, 0);
const areas = (markups) => Object.values(markups).flat().filter((m) => m.type === "area");

let driver;
const sessions = [];
await runChecked(checks, async () => {
  let base;
  ({ driver, base } = await startDriver({ ...process.env, XDG_DATA_HOME: path.join(work, "data") }));
  const app = await openAppSession(base, binary);
  sessions.push(app);
  check("the window shows the layout", app.ready);
  await app.run(`const done = arguments[arguments.length - 1];
    const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().createProject("Harbour Street Medical Centre");
    s().uploadPdfs([{ path: arguments[0], name: "letter.pdf" }]).then(done, (e) => done(String(e)));`, [path.join(fixtureDir, "letter.pdf")]);
  await until(app, PAGE_SHOWN, "the page to show");
  const nameBox = await app.sync(`const e = document.querySelector('.kv-titlebar-name'); return { shown: e.getBoundingClientRect().width, wanted: e.scrollWidth, w: innerWidth, h: innerHeight };`);
  check("the title bar shows a readable part of the project name at 1280 x 800", nameBox.w === 1280 && nameBox.h === 800 && nameBox.shown >= 120, JSON.stringify(nameBox));

  // A preset from the scale menu with real clicks: it applies and the window stays where it is.
  const placed = windowPlace();
  await clickAt(app, await centreOf(app, '[data-testid="scale-selector"]'));
  await clickAt(app, await centreOf(app, '[role="menuitem"]', `1/4" = 1'0"`));
  let state = await settled(app, (st) => st.scale.id === "arch-1-4" && !st.menu);
  const after = windowPlace();
  check("scale menu: a real click on 1/4\" = 1'0\" applies it", state.scale.id === "arch-1-4" && state.scale.pixelsPerFoot === 54 && !state.menu, JSON.stringify(state.scale));
  check("scale menu: clicking an item does not move the window", after.x === placed.x && after.y === placed.y, `${JSON.stringify(placed)} -> ${JSON.stringify(after)}`);

  // Calibration: "Calibrate Scale" from the menu, two clicks 540 units apart, 5 feet typed.
  await clickAt(app, await centreOf(app, '[data-testid="scale-selector"]'));
  await clickAt(app, await centreOf(app, '[role="menuitem"]', "Calibrate Scale"));
  const at = await alignedView(app);
  await clickAt(app, at([100, 100]));
  await clickAt(app, at([640, 100]));
  await until(app, `return document.activeElement === document.querySelector('[data-testid="calibration-dialog"] input')`, "the calibration dialog's input to take the keys");
  await key(app, "5");
  await key(app, "Return");
  state = await settled(app, (st) => Math.abs(st.scale.pixelsPerFoot - 108) < 0.01);
  check("calibration: two clicks 540 units apart as 5 feet give 108 a foot", Math.abs(state.scale.pixelsPerFoot - 108) < 0.01, JSON.stringify(state.scale));

  // An area (hot key 1) of 540 x 540 units, 25 square feet at that scale, and three counts (4).
  await clickAt(app, at([900, 900]));
  await key(app, "1");
  for (const p of [[100, 200], [640, 200], [640, 740], [100, 740]]) await clickAt(app, at(p));
  await key(app, "Return");
  await key(app, "4");
  for (const p of [[800, 200], [860, 200], [920, 200]]) await clickAt(app, at(p));
  state = await settled(app, (st) => countPoints(st.markups) === 3);
  const rows = await until(app, `const rows = [...document.querySelectorAll('[data-testid="takeoff-table"] tbody tr')].map((r) => r.textContent);
    return rows.some((t) => t.includes("ft²")) && rows.some((t) => t.includes("3 count")) ? rows : null;`, "the quantities of the page");
  const squareFeet = Number.parseFloat((rows.find((t) => t.includes("ft²")) ?? "").replace(/^[^\d]*/, ""));
  check("drawing: the area drawn with clicks shows 25 square feet within 0.5%", Math.abs(squareFeet - 25) / 25 < 0.005, JSON.stringify(rows));
  check("drawing: three count clicks make three count points", countPoints(state.markups) === 3, JSON.stringify(state.markups).slice(0, 300));

  // Save to a project file with the top bar's button.
  const kvn = path.join(work, "harbour.kvn");
  await app.sync(`globalThis.__KORVANEL_STORE__.setState({ projectFilePath: arguments[0] });`, [kvn]);
  await clickAt(app, await centreOf(app, '[data-testid="title-bar"] button', "Save Project"));
  await until(app, `return [...document.querySelectorAll('[data-sonner-toast]')].some((t) => t.textContent.includes("Project saved!"))`, "the saved toast");
  const firstSave = await fileMarkups(app, kvn);
  check("save: the project file holds the area and the counts", countPoints(firstSave) === 3 && areas(firstSave).length === 1, JSON.stringify(firstSave).slice(0, 300));

  // One more count after the save; the close button asks, and "Save" writes it before closing.
  await clickAt(app, at([980, 200]));
  state = await settled(app, (st) => countPoints(st.markups) === 4);
  const unsaved = await app.sync(`const p = globalThis.__KORVANEL_STORE__.getState().currentProject; return [p.updatedAt, p.fileUpdatedAt];`);
  check("drawing: a count click after the save adds a fourth point", countPoints(state.markups) === 4, JSON.stringify(unsaved));
  await clickAt(app, await centreOf(app, '[data-testid="title-bar"] button[aria-label="Close"]'));
  await until(app, `return !!document.querySelector('[data-testid="close-window-dialog"]')`, "the close dialog");
  check("close: a change not in the project file asks whether to save", true);
  // This click closes the window: what tells it was taken is the window going away.
  const saveButton = await centreOf(app, '[data-testid="close-window-dialog"] button', "Save");
  const win = windowPlace();
  xdotool("mousemove", "--sync", win.x + saveButton.x, win.y + saveButton.y);
  xdotool("click", 1);
  let closed = false;
  for (const end = Date.now() + 30000; Date.now() < end && !closed; ) {
    try {
      xdotool("search", "--onlyvisible", "--name", "^Korvanel$");
      await sleep(100);
    } catch {
      closed = true;
    }
  }
  await app.end();

  // Start again and open the project file: every markup is back.
  const again = await openAppSession(base, binary);
  sessions.push(again);
  const saved = await fileMarkups(again, kvn);
  check("close: \"Save\" writes the last count and closes the window", closed && countPoints(saved) === 4 && areas(saved).length === 1, `${closed} ${countPoints(saved)}`);
  const reopened = await again.run(`const done = arguments[arguments.length - 1];
    const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().openProjectByPath(arguments[0]).then(() => done({ name: s().currentProject?.name, markups: s().currentProject?.markups }), (e) => done(String(e)));`, [kvn]);
  const ids = (markups) => Object.values(markups ?? {}).flat().map((m) => m.id).sort().join();
  check(
    "reopen: the project file brings back the area and all four counts",
    reopened.name === "Harbour Street Medical Centre" && ids(reopened.markups) === ids(saved) && countPoints(reopened.markups) === 4 && areas(reopened.markups).length === 1,
    JSON.stringify(reopened).slice(0, 300),
  );
  await until(again, PAGE_SHOWN, "the reopened page to show");
  // An opened project brings up the help guide while the preference asks for it: Escape closes it.
  await until(again, `return !!document.querySelector('[data-testid="help-guide"]')`, "the help guide");
  await key(again, "Escape");
  await until(again, `return !document.querySelector('[data-testid="help-guide"]')`, "the help guide to close");

  // A damaged PDF that opens with no pages: listed with one page, whose click says it failed.
  const damaged = path.join(work, "no-pages.pdf");
  writeFileSync(damaged, "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n");
  const added = await again.run(`const done = arguments[arguments.length - 1];
    globalThis.__KORVANEL_STORE__.getState().uploadPdfs([{ path: arguments[0], name: "no-pages.pdf" }]).then(done, (e) => done(String(e)));`, [damaged]);
  if (!(await again.sync(`return !!document.querySelector('[data-testid="pages-view"]')`))) await clickAt(again, await centreOf(again, '.kv-rail button[aria-label="Pages"]'));
  const listsDamaged = (rows) => rows.some((t) => t.startsWith("no-pages.pdf") && t.includes("Page 1"));
  let rows2 = [];
  for (const end = Date.now() + 30000; Date.now() < end && !listsDamaged(rows2); await sleep(50)) {
    rows2 = await again.sync(`return [...document.querySelectorAll('[data-testid="pages-view"] .kv-pdf-group')].map((g) => g.textContent);`);
  }
  check("damaged PDF: added with no pages and listed with one \"Page 1\" row", added.ok === true && listsDamaged(rows2), JSON.stringify({ added, rows2 }));
  await clickAt(again, await centreOf(again, '[data-testid="pages-view"] .kv-pdf-group:last-child .kv-page-button', "Page 1"));
  await until(again, `return [...document.querySelectorAll('[data-sonner-toast]')].some((t) => t.textContent.includes("Failed to load PDF page"))`, "the failure toast");
  const spinning = await again.sync(`return document.querySelector('[data-testid="page-canvas"]').dataset.loading;`);
  check("damaged PDF: its page shows \"Failed to load PDF page\" and the canvas does not spin", spinning === "0", spinning);

  // Only the drag region moves the window: a real drag on the project name does.
  const name = await centreOf(again, ".kv-titlebar-name");
  const before = windowPlace();
  xdotool("mousemove", "--sync", before.x + name.x, before.y + name.y);
  // The pointer moves on right after the press, before the page can ask the shell for the move:
  // the window must still follow the whole way from where it was pressed.
  const pressed = await inputTaken(again.sync, "pointerdown", () => xdotool("mousedown", 1, "mousemove_relative", 12, 8));
  // An answer to a later call means the shell has handled the press's move request.
  await again.script(`await globalThis.__KORVANEL_SHELL__.invoke("plugin:window|title", {}); return true;`);
  for (let i = 2; i <= 5; i++) {
    xdotool("mousemove", "--sync", before.x + name.x + i * 12, before.y + name.y + i * 8);
    await sleep(40);
  }
  xdotool("mouseup", 1);
  let moved = windowPlace();
  for (const end = Date.now() + 10000; Date.now() < end && moved.x - before.x !== 60; await sleep(50)) moved = windowPlace();
  check("drag region: a real drag on the title moves the window", pressed && moved.x - before.x === 60 && moved.y - before.y === 40, `${pressed} ${JSON.stringify(before)} -> ${JSON.stringify(moved)}`);
}, async () => {
  for (const s of sessions) await s.end();
  driver?.kill("SIGTERM");
  rmSync(work, { recursive: true, force: true });
});
