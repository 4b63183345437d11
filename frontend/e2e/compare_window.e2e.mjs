// Page comparison in the real window: WebKitWebDriver runs `korvanel --automation` under Xvfb for
// state, xdotool sends real X pointer and key events, and the window's pixels are read from the X
// server.   node e2e/compare_window.e2e.mjs <korvanel> <window_shot> <fixture folder> <output folder>
// A project with two revisions of a sheet (the second shifted by (20, 10) points, with one more
// rectangle) and another PDF between them: Compare starts on the other PDF, the second revision is
// chosen in the panel's list, three point pairs align it, and the window shows the new rectangle
// in the overlay's red only, with no blue in it.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { inflateSync } from "node:zlib";
import { checklist } from "./devhostRun.mjs";
import { openAppSession, startDriver, windowGeometry, windowsNamed, xdotool } from "./webdriver.mjs";

const [binary, windowShot, fixtureDir, outDir] = process.argv.slice(2);
if (!binary || !windowShot || !fixtureDir || !outDir) {
  console.error("usage: compare_window.e2e.mjs <korvanel> <window_shot> <fixtures> <output folder>");
  process.exit(2);
}
mkdirSync(outDir, { recursive: true });
const checks = checklist("e2e compare window");
const { check } = checks;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
/** One pixel a PDF point: the clicked points are whole points. */
const SCALE = 1 / 3;

/** The RGB pixels of a PNG as window_shot writes it (8-bit RGB, one IDAT, no row filters). */
function readShot(file) {
  const png = readFileSync(file);
  const width = png.readUInt32BE(16);
  const height = png.readUInt32BE(20);
  const parts = [];
  for (let at = 8; at < png.length; ) {
    const n = png.readUInt32BE(at);
    if (png.toString("latin1", at + 4, at + 8) === "IDAT") parts.push(png.subarray(at + 8, at + 8 + n));
    at += 12 + n;
  }
  const raw = inflateSync(Buffer.concat(parts));
  return { width, height, at: (x, y) => [0, 1, 2].map((k) => raw[y * (width * 3 + 1) + 1 + x * 3 + k]) };
}

const isRed = ([r, g, b]) => r > 180 && g < 110 && b < 110;
const isBlue = ([r, g, b]) => b > 180 && r < 110 && g < 150;

const dataHome = mkdtempSync(path.join(os.tmpdir(), "kv-compare-window-"));
let driver;
let session;
try {
  let base;
  ({ driver, base } = await startDriver({ ...process.env, XDG_DATA_HOME: dataHome }));
  session = await openAppSession(base, binary);
  const run = session.script;
  /** Polls the page until the script answers true: X events and loads reach it on their own time. */
  const until = async (script, ...args) => {
    for (const end = Date.now() + 30000; Date.now() < end; await sleep(100)) if ((await run(script, ...args)) === true) return true;
    return false;
  };
  const compareState = () => run("return globalThis.__KORVANEL_STORE__.getState().compare;");

  // Revision A, another PDF, revision B; revision A shown right of the compare panel on whole pixels.
  const setup = await run(`
    const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().createProject("Window Compare");
    await s().uploadPdfs(arguments[0].map((f) => ({ path: f, name: f.split("/").pop() })));
    const [revA, other, revB] = s().currentProject.pdfs.map((p) => p.id + ":0");
    s().setCurrentPageId(revA);
    const shown = () => { const c = globalThis.__KORVANEL_PAGE_CANVAS__; return c && c.shownPage() === revA && !c.isLoading(); };
    for (let i = 0; i < 400 && !shown(); i++) await new Promise((r) => setTimeout(r, 50));
    const box = document.querySelector('[data-testid="page-surface"]').getBoundingClientRect();
    const view = { scale: ${SCALE}, x: Math.ceil(box.left) - box.left + 340, y: Math.ceil(box.top) - box.top + 40 };
    globalThis.__KORVANEL_PAGE_CANVAS__.setView(view);
    return { revA, other, revB, shown: shown(), origin: { x: window.screenX + box.left + view.x, y: window.screenY + box.top + view.y } };`,
    ["compare_rev_a.pdf", "letter.pdf", "compare_rev_b.pdf"].map((f) => path.join(fixtureDir, f)));
  check("setup: a project with revision A shown", setup.shown === true, JSON.stringify(setup));
  /** A point of the sheet (PDF points, top-down) on the screen. */
  const onScreen = ([x, y]) => [Math.round(setup.origin.x + x * 3 * SCALE), Math.round(setup.origin.y + y * 3 * SCALE)];
  /** The screen centre of the first shown element of `selector` whose text starts with `text`. */
  const centreOf = async (selector, text = "") => {
    const r = await run(`const r = [...document.querySelectorAll(arguments[0])].map((e) => [e, e.getBoundingClientRect()]).find(([e, r]) => r.width > 0 && e.textContent.trim().startsWith(arguments[1]))?.[1];
      return r ? { x: window.screenX + r.left + r.width / 2, y: window.screenY + r.top + r.height / 2 } : null;`, selector, text);
    return r && [Math.round(r.x), Math.round(r.y)];
  };
  const click = async ([x, y]) => {
    xdotool("mousemove", "--sync", x, y);
    await sleep(100);
    xdotool("click", 1);
  };

  // Compare pages stands in the top bar, or in its "More" menu where the bar is narrow.
  const inline = await centreOf('button[aria-label="Compare pages"]');
  if (inline) await click(inline);
  else {
    await click(await centreOf('button[aria-label="More"]'));
    await until(`return !!document.querySelector('[role="menuitem"]');`);
    await click(await centreOf('[role="menuitem"]', "Compare pages"));
  }
  const started = await until(`return globalThis.__KORVANEL_STORE__.getState().compare.active && !!document.querySelector('[data-testid="compare-panel"]');`);
  const first = await compareState();
  check("Compare pages starts on the first other page, the other PDF", started && first.targetPageId === setup.other, JSON.stringify(first));

  // The page list of the panel: the pointer opens it, the keys pick revision B (the last page).
  // Under load the list may open after the keys: tried again until the choice is made.
  const chosenNow = () => run(`return globalThis.__KORVANEL_STORE__.getState().compare.targetPageId === arguments[0];`, setup.revB);
  let chosen = false;
  for (let attempt = 0; attempt < 3 && !chosen; attempt++) {
    await click(await centreOf('select[aria-label="Compare page"]'));
    await sleep(500 * (attempt + 1));
    xdotool("key", "End");
    await sleep(200);
    xdotool("key", "Return");
    for (let i = 0; i < 30 && !chosen; i++) {
      chosen = (await chosenNow()) === true;
      if (!chosen) await sleep(100);
    }
    if (!chosen) xdotool("key", "Escape");
  }
  check("revision B chosen in the panel's page list with real input", chosen, JSON.stringify(await compareState()));
  await until(`const c = globalThis.__KORVANEL_PAGE_CANVAS__; return !c.isCompareLoading();`);

  // Three pairs: corners of A's frame, then the same corners of B, 20 and 10 points on.
  await click(await centreOf('[data-testid="compare-panel"] button', "3-point"));
  let collecting = await until(`const c = globalThis.__KORVANEL_STORE__.getState().compare; return c.alignmentMode === "points" && c.pendingPoint?.step === "base";`);
  check("3-point chosen with a click", collecting, JSON.stringify(await compareState()));
  const corners = [[50, 50], [550, 50], [50, 350]];
  for (const [i, p] of corners.entries()) {
    await click(onScreen(p));
    await until(`const c = globalThis.__KORVANEL_STORE__.getState().compare; return c.pendingPoint?.step === "overlay" && c.pendingPoint.index === arguments[0];`, i);
    await click(onScreen([p[0] + 20, p[1] + 10]));
    if (i < 2) await until(`const c = globalThis.__KORVANEL_STORE__.getState().compare; return c.pendingPoint?.step === "base" && c.pendingPoint.index === arguments[0];`, i + 1);
  }
  await until(`return globalThis.__KORVANEL_STORE__.getState().compare.alignmentMode === "drag";`);
  const aligned = await compareState();
  const t = aligned.transform;
  const near = (a, b) => Math.abs(a - b) < 0.01;
  check("three pairs clicked in the window align B onto A: shifted back by (-60, -30) world units", aligned.alignmentMode === "drag" && near(t.a, 1) && near(t.d, 1) && Math.abs(t.b) < 0.01 && Math.abs(t.c) < 0.01 && near(t.tx, -60) && near(t.ty, -30), JSON.stringify(aligned));

  // The window's pixels over the new rectangle, now at (300, 150)-(380, 220) on A, clear of the
  // frame's and the cross's lines (4 points wide, at x 300 and y 200).
  await until(`const c = globalThis.__KORVANEL_PAGE_CANVAS__; return !c.isCompareLoading();`);
  await run("await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true;");
  const [win] = windowsNamed("^Korvanel$");
  check("the main window is found on the X server", win !== undefined);
  if (win) {
    const g = windowGeometry(win);
    const shotFile = path.join(outDir, "compare-window.png");
    const inside = [];
    for (let y = 156; y <= 214; y += 2) for (let x = 306; x <= 374; x += 2) if (Math.abs(y - 200) > 6) inside.push([x, y]);
    const outside = [[200, 50], [150, 120]]; // A's frame alone (blue), paper (white)
    let counts = null;
    // The compositor shows the last frame on its own time: look again until the overlay is there.
    for (let i = 0; i < 30 && !(counts && counts.red === inside.length); i++) {
      if (i) await sleep(200);
      execFileSync(windowShot, [win, shotFile], { encoding: "utf8" });
      const shot = readShot(shotFile);
      const pixel = (p) => {
        const [x, y] = onScreen(p);
        return shot.at(x - g.X, y - g.Y);
      };
      const colours = inside.map(pixel);
      counts = { red: colours.filter(isRed).length, blue: colours.filter(isBlue).length, frame: pixel(outside[0]), paper: pixel(outside[1]) };
    }
    console.log(`e2e compare window: ${inside.length} pixels inside the rectangle, ${counts.red} red, ${counts.blue} blue; ${shotFile}`);
    check("the window shows the changed rectangle in the overlay's red only", counts.red === inside.length && counts.blue === 0, JSON.stringify(counts));
    check("and A's frame, with B's aligned frame over it, is no longer blue", !isBlue(counts.frame), JSON.stringify(counts.frame));
    check("and the paper is white", counts.paper.every((v) => v > 235), JSON.stringify(counts.paper));
  }
} catch (e) {
  check("run", false, e?.stack ?? String(e));
} finally {
  await session?.end();
  driver?.kill("SIGTERM");
  rmSync(dataHome, { recursive: true, force: true });
}
process.exit(checks.finish());
