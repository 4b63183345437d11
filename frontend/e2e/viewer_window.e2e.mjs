// Real-window test of "Open in New Window" (run it under xvfb-run): WebKitWebDriver drives
// `korvanel --automation`; a right-click and a click from real X input (xdotool) open the page
// menu of a page row and choose the item; the viewer window that opens is found on the X server
// by its title and its pixels must show the page.
//   node e2e/viewer_window.e2e.mjs <korvanel> <window_shot> <fixture folder> <output folder>
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { checklist } from "./devhostRun.mjs";
import { settle, sleep } from "./pageSteps.mjs";
import { clickTaken, inputTaken, keysTaken, openAppSession, startDriver, untilScript, untilWindow, wd, windowGeometry, windowsNamed, xdotool } from "./webdriver.mjs";

const [binary, windowShot, fixtureDir, outDir] = process.argv.slice(2);
if (!binary || !windowShot || !fixtureDir || !outDir) {
  console.error("usage: viewer_window.e2e.mjs <korvanel> <window_shot> <fixtures> <output>");
  process.exit(2);
}
mkdirSync(outDir, { recursive: true });
const checks = checklist("e2e viewer window");
const { check } = checks;

const dataHome = mkdtempSync(path.join(os.tmpdir(), "kv-viewer-e2e-"));
let driver;
let base;
let session;
try {
  ({ driver, base } = await startDriver({ ...process.env, XDG_DATA_HOME: dataHome }));
  session = await openAppSession(base, binary);
  const s = session.route;
  const run = (script, args = []) => session.script(script, ...args);

  const welcome = await settle(() => session.sync("return document.querySelector('[data-testid=welcome-screen]')?.textContent ?? null;"), (text) => text?.includes("No recent projects"));
  check("a newcomer sees the welcome screen with no recent projects", welcome?.includes("No recent projects"), welcome);

  // A stored project with the fixture PDF, its page list open on screen.
  const made = await run(
    `const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
     const st = () => globalThis.__KORVANEL_STORE__.getState();
     st().createProject("Viewer Road");
     const added = await st().uploadPdfs([{ path: arguments[0], name: "letter.pdf" }]);
     st().renamePage(added.added[0] + ":1", "A-201 Sections");
     while (st().currentProject.pdfs[0].ingestionStatus === "processing") await sleep(100);
     st().setSidebarView("pages");
     await globalThis.__KORVANEL_PERSISTENCE__.flush();
     const rowShown = () => document.getElementById("page-item-" + added.added[0] + ":1")?.getBoundingClientRect();
     for (const end = Date.now() + 30000; Date.now() < end && !(rowShown()?.height > 0); ) await sleep(50);
     const r = rowShown();
     return { ok: added.ok, pdfId: added.added[0], x: r.left + 20, y: r.top + r.height / 2 };`,
    [`${fixtureDir}/letter.pdf`],
  );
  check("main window: project stored, page row on screen", made.ok && made.x > 0, JSON.stringify(made));

  const main = await untilWindow("^Korvanel$");
  const g = windowGeometry(main);
  // Real input on the page list (before the viewer window covers it): rename a page inline,
  // delete one through its dialog, and drag the panel's right edge.
  const rect = (selector) =>
    wd(base, "POST", `${s}/execute/sync`, {
      script: `const e = document.querySelector(arguments[0]); if (!e) return null; const r = e.getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2, w: r.width, right: r.right };`,
      args: [selector],
    });
  const hitAt = (p) =>
    wd(base, "POST", `${s}/execute/sync`, {
      script: "const e = document.elementFromPoint(arguments[0], arguments[1]); return e ? e.tagName + '.' + e.className + '[' + (e.getAttribute('aria-label') ?? '') + ']' : null;",
      args: [p.x, p.y],
    });
  const clickAt = (p, button = 1, repeat = 1) => clickTaken(session.sync, [g.X + p.x, g.Y + p.y], JSON.stringify(p), { button, repeat });
  const pageState = (i) =>
    wd(base, "POST", `${s}/execute/sync`, {
      script: `const st = globalThis.__KORVANEL_STORE__.getState(); const p = st.currentProject;
        return { name: p.pageMetadata[arguments[0] + ":" + arguments[1]]?.name ?? null, deleted: p.pdfs[0].deletedPageIndices ?? [] };`,
      args: [made.pdfId, i],
    });
  await clickAt(await rect(`[id="page-item-${made.pdfId}:2"] .kv-page-button`), 1, 2);
  const editing = !!(await untilScript(base, s, "return document.activeElement?.getAttribute('aria-label') === 'New name';"));
  await keysTaken(session.sync, "ctrl+a");
  xdotool("type", "--delay", 20, "  E-301 Roof  ");
  const typed = await settle(() => session.sync("return document.activeElement?.value ?? null;"), (v) => v === "  E-301 Roof  ");
  await keysTaken(session.sync, "Return");
  const renamed = await settle(() => pageState(2), (st) => st.name === "E-301 Roof");
  check("real input: double-click, typing and Enter rename a page, trimmed", editing && renamed.name === "E-301 Roof", JSON.stringify({ editing, typed, renamed }));
  const row = `[id="page-item-${made.pdfId}:3"]`;
  const rowBox = await rect(row);
  xdotool("mousemove", "--sync", g.X + Math.round(rowBox.x), g.Y + Math.round(rowBox.y));
  // The delete button shows on hover: the pointer goes to it once the page draws it there.
  const deleteButton = await settle(() => rect(`${row} button[aria-label="Delete page"]`), (b) => b?.w > 0);
  const deleteHit = await hitAt(deleteButton);
  await clickAt(deleteButton);
  const confirmButton = await settle(() => rect('[data-testid="confirm-delete"] .kv-button-destructive'), (b) => b !== null);
  if (confirmButton) await clickAt(confirmButton);
  const removed = await settle(() => pageState(3), (st) => st.deleted.includes(3));
  const rowGone = (await settle(() => rect(row), (b) => b === null)) === null;
  check("real input: a page's delete button asks first, and Delete Page removes it", confirmButton !== null && removed.deleted.includes(3) && rowGone, JSON.stringify({ deleteHit, confirmButton, removed, rowGone }));
  const edge = await rect(".kv-sidebar-resize");
  const before = (await rect('[data-testid="sidebar"]')).w;
  const edgeHit = await hitAt(edge);
  xdotool("mousemove", "--sync", g.X + Math.round(edge.x), g.Y + Math.round(edge.y));
  if (!(await inputTaken(session.sync, "pointerdown", () => xdotool("mousedown", 1)))) throw new Error("the page never took the press on the panel's edge");
  for (const dx of [20, 40, 60, 80]) {
    xdotool("mousemove", g.X + Math.round(edge.x) + dx, g.Y + Math.round(edge.y));
    await sleep(40);
  }
  if (!(await inputTaken(session.sync, "pointerup", () => xdotool("mouseup", 1)))) throw new Error("the page never took the release on the panel's edge");
  const widened = (await settle(() => rect('[data-testid="sidebar"]'), (b) => Math.abs(b.w - (before + 80)) <= 4)).w;
  check("real input: dragging the panel's right edge widens it with the pointer", Math.abs(widened - (before + 80)) <= 4, `${before} -> ${widened} at ${edgeHit}`);

  const current = await wd(base, "POST", `${s}/execute/sync`, { script: "return globalThis.__KORVANEL_STORE__.getState().currentPageId;", args: [] });
  // Right-click the row, then click the menu's item where it is drawn.
  await clickAt(made, 3);
  const item = await untilScript(base, s, `const b = document.querySelector('[data-testid="context-menu"] [role="menuitem"]');
    if (!b) return null; const r = b.getBoundingClientRect(); return { text: b.textContent, x: r.left + r.width / 2, y: r.top + r.height / 2 };`);
  check("right-click opens the page menu with its one item", item?.text === "Open in New Window", JSON.stringify(item));
  await clickAt(item);

  // The viewer window: titled by the page and project once its page is loaded.
  let viewer = [];
  for (const end = Date.now() + 60000; Date.now() < end && viewer.length === 0; ) {
    await sleep(100);
    viewer = windowsNamed("^A-201 Sections - Viewer Road$");
  }
  check("a viewer window opens, titled by the page and the project", viewer.length === 1, JSON.stringify(windowsNamed("Viewer|Page")));
  const after = await wd(base, "POST", `${s}/execute/sync`, { script: "return globalThis.__KORVANEL_STORE__.getState().currentPageId;", args: [] });
  check("the main window keeps its current page", after === current, `${after} ${current}`);
  if (viewer.length === 1) {
    // The window maps before its page is drawn: look again until it shows more than one colour.
    const shot = path.join(outDir, "viewer-window.png");
    // The page is white on the canvas' grey; the loading view is neither in those shares.
    const shows = ([, , distinct, white, grey]) => distinct > 16 && white > 25 && grey > 15;
    let figures = [];
    for (const end = Date.now() + 60000; Date.now() < end && !shows(figures); ) {
      await sleep(200);
      figures = execFileSync(windowShot, [viewer[0], shot], { encoding: "utf8" }).trim().split(" ").map(Number);
    }
    const [width, height, distinct, white, grey] = figures;
    console.log(`e2e viewer window: ${width}x${height}, ${distinct} colours, ${white}% page white, ${grey}% canvas grey, ${shot}`);
    check("the viewer window's pixels show the page on the canvas, 1000 by 800", width === 1000 && height === 800 && shows(figures), figures.join(" "));
  }
  // The welcome screen over the open project lists it as just modified, with its close button.
  const recent = await run(
    `globalThis.__KORVANEL_STORE__.getState().setShowWelcomeModal(true);
     for (const end = Date.now() + 30000; Date.now() < end && !document.querySelector('[data-testid="welcome-screen"]')?.textContent.includes("Viewer Road"); ) await new Promise((r) => setTimeout(r, 50));
     const card = document.querySelector('[data-testid="welcome-screen"]');
     return { text: card?.textContent ?? "", close: !!card?.querySelector('button[aria-label="Close"]') };`,
  );
  check("the welcome screen lists the stored project as just modified", recent.text.includes("Viewer Road") && recent.text.includes("Last modified: Just now") && recent.close, JSON.stringify(recent));
} catch (e) {
  check("run", false, e?.stack ?? String(e));
} finally {
  await session?.end();
  driver?.kill("SIGTERM");
  rmSync(dataHome, { recursive: true, force: true });
}
process.exit(checks.finish());
