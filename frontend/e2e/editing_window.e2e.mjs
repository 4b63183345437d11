// Editing in the real window: WebKitWebDriver runs `korvanel --automation` under Xvfb for state,
// xdotool sends real X pointer and key events, so the GTK shell's own key handling is in the way
// the user's keys take.   node e2e/editing_window.e2e.mjs <korvanel> <fixture folder>
// An area drawn, selected with the select tool, one vertex dragged 100 world units; Ctrl+Z gives
// the original points back exactly, Ctrl+Shift+Z redoes; Ctrl+C, Page Down, Ctrl+V pastes the copy
// at +20,+20 on the next page; F1 and the Help Guide button open the guide.
import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { checklist } from "./devhostRun.mjs";
import { clickTaken, inputTaken, keysTaken, openAppSession, startDriver, xdotool } from "./webdriver.mjs";

const [binary, fixtureDir] = process.argv.slice(2);
if (!binary || !fixtureDir) {
  console.error("usage: editing_window.e2e.mjs <korvanel> <fixtures>");
  process.exit(2);
}
const checks = checklist("e2e editing window");
const { check } = checks;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const dataHome = mkdtempSync(path.join(os.tmpdir(), "kv-editing-window-"));
let driver;
let session;
try {
  let base;
  ({ driver, base } = await startDriver({ ...process.env, XDG_DATA_HOME: dataHome }));
  session = await openAppSession(base, binary);
  const run = session.script;

  // A project with the fixture PDF and a scale; a view with half a pixel a world unit on whole pixels.
  const setup = await run(`
    const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().createProject("Window Editing");
    await s().uploadPdfs([{ path: arguments[0], name: "letter.pdf" }]);
    const shown = () => { const c = globalThis.__KORVANEL_PAGE_CANVAS__; return c && c.shownPage() === s().currentPageId && !c.isLoading(); };
    for (const end = Date.now() + 60000; Date.now() < end && !shown(); ) await new Promise((r) => setTimeout(r, 50));
    s().setPageScale(s().currentPageId, { id: "arch-1-4", name: "quarter inch", category: "architectural", pixelsPerFoot: 54, displayUnit: "ft" });
    const box = document.querySelector('[data-testid="page-surface"]').getBoundingClientRect();
    const view = { scale: 0.5, x: Math.ceil(box.left) - box.left + 20, y: Math.ceil(box.top) - box.top + 20 };
    globalThis.__KORVANEL_PAGE_CANVAS__.setView(view);
    return { pageId: s().currentPageId, origin: { x: window.screenX + box.left + view.x, y: window.screenY + box.top + view.y } };`,
    `${fixtureDir}/letter.pdf`);
  check("setup: a project with a shown page", typeof setup.pageId === "string", JSON.stringify(setup));
  const at = (wx, wy) => [Math.round(setup.origin.x + wx * 0.5), Math.round(setup.origin.y + wy * 0.5)];
  // Each click and key waits until the page has taken it, so the next one cannot overtake it.
  const click = (wx, wy) => clickTaken(session.sync, at(wx, wy), `world point ${wx},${wy}`);
  const key = (...keys) => keysTaken(session.sync, ...keys);
  /** Polls the page until the script answers true (the X events' effects come on their own time). */
  const until = async (script, ...args) => {
    for (const end = Date.now() + 30000; Date.now() < end; await sleep(50)) if ((await run(script, ...args)) === true) return true;
    return false;
  };
  const markups = (pageId) => run(`return globalThis.__KORVANEL_STORE__.getState().currentProject.markups[arguments[0]] ?? [];`, pageId);

  // The pointer over the window takes the X focus to it, so the keys reach the page.
  xdotool("mousemove", "--sync", ...at(100, 100));
  await key("1");
  for (const [x, y] of [[300, 300], [840, 300], [840, 840], [300, 840]]) await click(x, y);
  await key("Return");
  await until(`return globalThis.__KORVANEL_STORE__.getState().currentProject.markups[arguments[0]]?.[0]?.paths.length === 1;`, setup.pageId);
  const [drawn] = await markups(setup.pageId);
  check("an area drawn with real clicks and Enter", drawn?.type === "area" && JSON.stringify(drawn.paths) === JSON.stringify([[{ x: 300, y: 300 }, { x: 840, y: 300 }, { x: 840, y: 840 }, { x: 300, y: 840 }]]), JSON.stringify(drawn));

  await key("v");
  await click(570, 300);
  await until(`return globalThis.__KORVANEL_STORE__.getState().selectedMarkupIds.length === 1;`);
  const selected = await run(`return globalThis.__KORVANEL_STORE__.getState().selectedMarkupIds;`);
  check("the select tool selects the area by its edge", JSON.stringify(selected) === JSON.stringify([drawn.id]), JSON.stringify(selected));

  xdotool("mousemove", "--sync", ...at(840, 840));
  if (!(await inputTaken(session.sync, "pointerdown", () => xdotool("mousedown", 1)))) throw new Error("the page never took the press on the vertex");
  for (let i = 1; i <= 10; i++) {
    xdotool("mousemove", ...at(840 + i * 10, 840));
    await sleep(20);
  }
  xdotool("mouseup", 1);
  await until(`return JSON.stringify(globalThis.__KORVANEL_STORE__.getState().currentProject.markups[arguments[0]][0].paths[0][2]) === '{"x":940,"y":840}';`, setup.pageId);
  const [moved] = await markups(setup.pageId);
  check("a vertex dragged 100 world units", JSON.stringify(moved.paths[0][2]) === JSON.stringify({ x: 940, y: 840 }), JSON.stringify(moved.paths));

  const firstRing = (json) => `return JSON.stringify(globalThis.__KORVANEL_STORE__.getState().currentProject.markups[arguments[0]][0].paths) === ${JSON.stringify(json)};`;
  await key("ctrl+z");
  await until(firstRing(JSON.stringify(drawn.paths)), setup.pageId);
  const [undone] = await markups(setup.pageId);
  check("Ctrl+Z restores the original points exactly", JSON.stringify(undone.paths) === JSON.stringify(drawn.paths), JSON.stringify(undone.paths));
  await key("ctrl+shift+z");
  await until(firstRing(JSON.stringify(moved.paths)), setup.pageId);
  const [redone] = await markups(setup.pageId);
  check("Ctrl+Shift+Z redoes the drag", JSON.stringify(redone.paths) === JSON.stringify(moved.paths), JSON.stringify(redone.paths));

  await key("ctrl+c");
  await until(`return globalThis.__KORVANEL_STORE__.getState().clipboard?.length === 1;`);
  await key("Next");
  await until(`return globalThis.__KORVANEL_STORE__.getState().currentPageId !== arguments[0];`, setup.pageId);
  const next = await run(`return globalThis.__KORVANEL_STORE__.getState().currentPageId;`);
  await key("ctrl+v");
  await until(`return (globalThis.__KORVANEL_STORE__.getState().currentProject.markups[arguments[0]] ?? []).length === 1;`, next);
  const pasted = await markups(next);
  const expected = moved.paths.map((ring) => ring.map((p) => ({ x: p.x + 20, y: p.y + 20 })));
  check("Ctrl+C, Page Down, Ctrl+V pastes the copy at +20,+20 on the next page", next !== setup.pageId && pasted.length === 1 && JSON.stringify(pasted[0].paths) === JSON.stringify(expected), JSON.stringify({ next, pasted }));

  await key("F1");
  await until(`return !!document.querySelector('[data-testid="help-guide"]');`);
  const byF1 = await run(`return !!document.querySelector('[data-testid="help-guide"]');`);
  await key("Escape");
  await until(`return !document.querySelector('[data-testid="help-guide"]');`);
  const closed = await run(`return !document.querySelector('[data-testid="help-guide"]');`);
  // The Help Guide button stands in the top bar, or in its "More" menu where the bar is narrow.
  const centre = (selector, text) => run(`
    const e = [...document.querySelectorAll(arguments[0])].find((x) => x.getBoundingClientRect().width > 0 && (!arguments[1] || x.textContent.trim() === arguments[1]));
    if (!e) return null;
    const r = e.getBoundingClientRect();
    return { x: Math.round(window.screenX + r.left + r.width / 2), y: Math.round(window.screenY + r.top + r.height / 2) };`, selector, text ?? "");
  const pressOn = async (selector, text) => {
    let p = null;
    for (const end = Date.now() + 30000; !p && Date.now() < end; await sleep(50)) p = await centre(selector, text);
    if (!p) throw new Error(`${selector} ${text ?? ""} never showed`);
    await clickTaken(session.sync, [p.x, p.y], `${selector} ${text ?? ""}`);
  };
  if (await centre('button[aria-label="Help Guide"]')) await pressOn('button[aria-label="Help Guide"]');
  else {
    await pressOn('button[aria-label="More"]');
    await pressOn('[role="menuitem"]', "Help Guide");
  }
  await until(`return !!document.querySelector('[data-testid="help-guide"]');`);
  const byButton = await run(`return !!document.querySelector('[data-testid="help-guide"]');`);
  check("F1 opens the help guide, Escape closes it, the Help Guide button opens it", byF1 && closed && byButton, JSON.stringify({ byF1, closed, byButton }));
} catch (e) {
  check("run", false, e?.stack ?? String(e));
} finally {
  await session?.end();
  driver?.kill("SIGTERM");
  rmSync(dataHome, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
}
process.exit(checks.finish());
