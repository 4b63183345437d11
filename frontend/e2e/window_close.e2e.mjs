// Closing the real window through the window manager (run it under xvfb-run): openbox turns a
// real Alt+F4 key press (xdotool) into the close request a desktop sends. With a change the
// project file lacks, the main window asks first: "Cancel" keeps it, "Save" writes the file and
// closes it. A page viewer closes at once, and a main window whose page hangs still closes on a
// second Alt+F4. Every window carries the 32 x 32 window icon.
//   node e2e/window_close.e2e.mjs <korvanel> <fixture folder>
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { checklist, runChecked } from "./devhostRun.mjs";
import { openAppSession, startDriver, startWindowManager, until, windowsNamed, xdotool } from "./webdriver.mjs";

const [binary, fixtureDir] = process.argv.slice(2);
if (!binary || !fixtureDir) {
  console.error("usage: window_close.e2e.mjs <korvanel> <fixtures>");
  process.exit(2);
}
const checks = checklist("e2e window close");
const { check } = checks;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const work = mkdtempSync(path.join(os.tmpdir(), "kv-window-close-"));

async function untilWindows(pattern, wanted, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    const ids = windowsNamed(pattern);
    if (wanted(ids) || Date.now() > end) return ids;
    await sleep(100);
  }
}

/** A real Alt+F4 on window `id`, once the window manager has given it the focus. */
async function altF4(id) {
  for (let i = 0; i < 50; i++) {
    try {
      xdotool("windowactivate", "--sync", id);
      if (xdotool("getactivewindow") === id) break;
    } catch (e) {
      if (i === 49) throw new Error(`${e.message} ${JSON.stringify({ wm: [wm.exitCode, wm.signalCode], wmLog: wmLog().slice(-300) })}`);
    }
    await sleep(100);
  }
  await sleep(150);
  xdotool("key", "--clearmodifiers", "alt+F4");
  await sleep(300);
}

// What the page hears of the shell's events, and each time the close dialog comes or goes.
const HEARING = `const ipc = window.__KORVANEL_IPC__; const deliver = ipc.deliver;
  ipc.deliver = (m) => { (globalThis.__kvHeard ??= []).push(m.event); return deliver(m); };
  new MutationObserver(() => { const on = !!document.querySelector('[data-testid="close-window-dialog"]'); const t = (globalThis.__kvDialog ??= []);
    if (t[t.length - 1] !== on) t.push(on); }).observe(document.body, { childList: true, subtree: true });
  return true;`;

/**
 * Alt+F4 on the main window, then its close dialog. A key press the window manager dropped (the
 * page heard no close request within 5 s) is pressed again; a request the page heard never is,
 * since a second one closes the window. Throws with what the page heard when no dialog shows.
 */
async function altF4Asks(app, id, what) {
  const heard = () => app.sync(`return (globalThis.__kvHeard ?? []).length;`);
  const before = await heard();
  for (let press = 0; press < 3 && (await heard()) === before; press++) {
    await altF4(id);
    for (let i = 0; i < 50 && (await heard()) === before; i++) await sleep(100);
  }
  await until(app, `return !!document.querySelector('[data-testid="close-window-dialog"]')`, what, [], 30000).catch(async (e) => {
    const page = await app.sync(`return { heard: globalThis.__kvHeard ?? [], dialog: globalThis.__kvDialog ?? [] };`).catch(String);
    let active = "";
    try {
      active = xdotool("getactivewindow");
    } catch (err) {
      active = String(err);
    }
    throw new Error(`${e.message}: ${JSON.stringify({ page, id, active, windows: windowsNamed("^Korvanel$"), wm: wm.exitCode, wmLog: wmLog().slice(-300) })}`);
  });
}

/** A real click on the centre of the first button of the close dialog with this text. */
async function clickDialogButton(app, id, text) {
  const at = await until(app, `const b = [...document.querySelectorAll('[data-testid="close-window-dialog"] button')].find((e) => e.textContent.trim() === arguments[0]);
    if (!b) return null; const r = b.getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`, `the ${text} button`, [text]);
  const g = Object.fromEntries(xdotool("getwindowgeometry", "--shell", id).split("\n").map((l) => l.split("=")));
  xdotool("mousemove", "--sync", Math.round(Number(g.X) + at.x), Math.round(Number(g.Y) + at.y));
  await sleep(60);
  xdotool("click", 1);
  await sleep(200);
}

/** The images of the window's _NET_WM_ICON: [{ width, height, argb }]; empty without one. */
function windowIcons(id) {
  const text = execFileSync("xprop", ["-id", id, "-notype", "-f", "_NET_WM_ICON", "32c", "=$0+", "_NET_WM_ICON"], { encoding: "utf8" });
  const values = text.slice(text.indexOf("=") + 1).split(",").map((v) => Number(v.trim()));
  const icons = [];
  for (let at = 0; at + 2 <= values.length && !values.slice(at, at + 2).some(Number.isNaN); ) {
    const [width, height] = values.slice(at, at + 2);
    icons.push({ width, height, argb: values.slice(at + 2, at + 2 + width * height) });
    at += 2 + width * height;
  }
  return icons;
}

function iconLooksRight(icons) {
  const icon = icons.find((i) => i.width === 32 && i.height === 32);
  if (!icon || icon.argb.length !== 1024) return false;
  const at = (x, y) => icon.argb[y * 32 + x] >>> 0;
  // The mark: a transparent rounded corner, a light square, a dark letter stroke at (10, 16).
  return at(0, 0) >>> 24 === 0 && at(26, 16) === 0xfffafafa && at(10, 16) === 0xff171717;
}

const PAGE = `const s = globalThis.__KORVANEL_STORE__.getState(); const p = s.currentProject;
  return { dialog: !!document.querySelector('[data-testid="close-window-dialog"]'), unsaved: p ? p.updatedAt !== p.fileUpdatedAt : null };`;

let driver;
let wm;
let wmLog = () => "";
const sessions = [];
await runChecked(checks, async () => {
  // The window manager first, so it manages every window from its first map.
  ({ wm, log: wmLog } = await startWindowManager(path.join(work, "config")));
  let base;
  ({ driver, base } = await startDriver({ ...process.env, XDG_DATA_HOME: path.join(work, "data") }));
  const app = await openAppSession(base, binary);
  sessions.push(app);
  check("the window shows the layout", app.ready);
  const [main] = await untilWindows("^Korvanel$", (ids) => ids.length === 1);
  const mainIcons = windowIcons(main);
  check("icon: the main window carries the 32 x 32 mark", iconLooksRight(mainIcons), JSON.stringify(mainIcons.map((i) => [i.width, i.height, i.argb[0], i.argb[16 * i.width + 10]])));

  // A project saved to its file with one count, its properties shown.
  const kvn = path.join(work, "harbour.kvn");
  const made = await app.run(`const done = arguments[arguments.length - 1];
    (async () => {
      const s = () => globalThis.__KORVANEL_STORE__.getState();
      s().createProject("Harbour Close");
      const added = await s().uploadPdfs([{ path: arguments[0], name: "letter.pdf" }]);
      globalThis.__KORVANEL_STORE__.setState({ projectFilePath: arguments[1] });
      const pageId = added.added[0] + ":1";
      s().addMarkup({ id: "c1", type: "count", pageId: s().currentPageId, paths: [[{ x: 40, y: 40 }]], properties: { name: "Outlets", count: 3, unitCost: 0 } });
      await s().saveProjectToFile();
      s().setSelectedMarkupIds(["c1"]);
      s().setSidebarView("properties");
      return { pageId };
    })().then(done, (e) => done({ failed: String(e) }));`, [path.join(fixtureDir, "letter.pdf"), kvn]);

  // A unit price typed but not yet confirmed (no Enter, the field still focused) is a change too:
  // Alt+F4 asks, and "Cancel" finds the price written.
  const price = await until(app, `const el = document.querySelector('[aria-label="Unit Price ($)"]'); if (!el) return null;
    const b = el.getBoundingClientRect(); return b.width ? { x: b.left + b.width / 2, y: b.top + b.height / 2 } : null;`, "the unit price field");
  const g = Object.fromEntries(xdotool("getwindowgeometry", "--shell", main).split("\n").map((l) => l.split("=")));
  xdotool("mousemove", "--sync", Math.round(Number(g.X) + price.x), Math.round(Number(g.Y) + price.y));
  xdotool("click", 1);
  await until(app, `return document.activeElement?.getAttribute("aria-label") === "Unit Price ($)"`, "the unit price field to take the keys");
  xdotool("key", "ctrl+a");
  xdotool("type", "--delay", 40, "12.5");
  await until(app, `return document.activeElement?.value === "12.5"`, "the typed price");
  await app.sync(HEARING);
  await altF4Asks(app, main, "the close dialog for a typed price");
  await clickDialogButton(app, main, "Cancel");
  const typed = await app.sync(`const p = globalThis.__KORVANEL_STORE__.getState().currentProject;
    return { unitCost: Object.values(p.markups).flat().find((m) => m.id === "c1")?.properties.unitCost, unsaved: p.updatedAt !== p.fileUpdatedAt };`);
  check("Alt+F4 with a price typed in a focused field: it asks, and the price is kept", typed.unitCost === 12.5 && typed.unsaved === true, JSON.stringify(typed));
  await app.script(`globalThis.__KORVANEL_STORE__.getState().renamePage(arguments[0], "A-101 Ground Floor"); return true;`, made.pageId);
  let page = await app.sync(PAGE);
  check("setup: the project has a change its file lacks", made.pageId && page.unsaved === true, JSON.stringify({ made, page }));

  // Alt+F4 asks; "Cancel" keeps the window and the change.
  await altF4Asks(app, main, "the close dialog");
  check("Alt+F4: a change not in the project file asks whether to save", windowsNamed("^Korvanel$").length === 1);
  await clickDialogButton(app, main, "Cancel");
  await sleep(1500);
  page = await app.sync(PAGE);
  check("Alt+F4, Cancel: the window stays open with its change", windowsNamed("^Korvanel$").length === 1 && !page.dialog && page.unsaved === true, JSON.stringify(page));

  // Alt+F4 again asks again (a page that answered is not skipped); "Save" writes and closes.
  await altF4Asks(app, main, "the close dialog again");
  await clickDialogButton(app, main, "Save");
  const gone = await untilWindows("^Korvanel$", (ids) => ids.length === 0);
  await app.end();
  const again = await openAppSession(base, binary);
  sessions.push(again);
  const saved = await again.run(`const done = arguments[arguments.length - 1];
    globalThis.__KORVANEL_SHELL__.invoke("load_project_bundle", { path: arguments[0] }).then(done, (e) => done(String(e)));`, [kvn]);
  const savedName = JSON.parse(saved).project?.pageMetadata?.[made.pageId]?.name;
  check("Alt+F4, Save: the file holds the change and the window closed", gone.length === 0 && savedName === "A-101 Ground Floor", `${gone.length} ${savedName}`);

  // A page viewer closes at once on Alt+F4, with its icon; the main window stays.
  const opened = await again.run(`const done = arguments[arguments.length - 1];
    const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().openProjectByPath(arguments[0]).then(async () => {
      s().renamePage(arguments[1], "A-102 First Floor");
      await globalThis.__KORVANEL_PERSISTENCE__.whenIdle();
      const p = s().currentProject;
      await globalThis.__KORVANEL_SHELL__.invoke("plugin:webview|create_webview_window", { label: "viewer-close-test",
        url: "/?mode=viewer&projectId=" + p.id + "&pageId=" + encodeURIComponent(arguments[1]), title: "Page Viewer", width: 600, height: 400 });
      done({ unsaved: p.updatedAt !== p.fileUpdatedAt });
    }, (e) => done({ failed: String(e) }));`, [kvn, made.pageId]);
  const [viewer] = await untilWindows("Page Viewer|A-10", (ids) => ids.length === 1);
  const [main2] = windowsNamed("^Korvanel$");
  const viewerIcons = viewer ? windowIcons(viewer) : [];
  check("icon: a page viewer window carries the 32 x 32 mark", iconLooksRight(viewerIcons), JSON.stringify({ opened, viewer, sizes: viewerIcons.map((i) => [i.width, i.height]) }));
  if (viewer) await altF4(viewer);
  const viewers = await untilWindows("Page Viewer|A-10", (ids) => ids.length === 0, 5000);
  check("Alt+F4 on a page viewer closes it at once; the main window stays and does not ask",
    viewers.length === 0 && windowsNamed("^Korvanel$").length === 1 && !(await again.sync(PAGE)).dialog, JSON.stringify({ viewers, opened }));

  // A page that hangs cannot answer: the first Alt+F4 waits for it, a second one closes.
  await again.sync(`setTimeout(() => { for (;;); }, 100); return true;`);
  // Under load the timer fires late: Alt+F4 only once the page no longer answers a probe.
  const answers = () => Promise.race([again.sync(`return true;`).catch(() => false), sleep(2000).then(() => false)]);
  for (const end = Date.now() + 30000; Date.now() < end && (await answers()); ) await sleep(100);
  await altF4(main2);
  await sleep(1000);
  const waited = windowsNamed("^Korvanel$").length;
  await altF4(main2);
  const closed = await untilWindows("^Korvanel$", (ids) => ids.length === 0);
  check("a hung page: the first Alt+F4 waits for it, the second closes the window", waited === 1 && closed.length === 0, `${waited} ${closed.length}`);
}, async () => {
  for (const s of sessions) await s.end();
  driver?.kill("SIGTERM");
  wm?.kill("SIGTERM");
  rmSync(work, { recursive: true, force: true });
});
