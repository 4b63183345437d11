// Finding things in the real window with real X input (xdotool): WebKitWebDriver drives
// `korvanel --automation` for state only (run it under xvfb-run).
//   node e2e/finding_window.e2e.mjs <korvanel> <fixture folder>
// Ctrl+F, a typed word and Enter through the pages with hits; one symbol boxed with a pointer drag
// and its candidates applied as counts; a 10-sheet set named from its title blocks, and a set of
// sheets turned several ways named from a box dragged on a turned one.
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { startDriver, wd, xdotool } from "./webdriver.mjs";

const [binary, fixtureDir] = process.argv.slice(2);
if (!binary || !fixtureDir) {
  console.error("usage: finding_window.e2e.mjs <korvanel> <fixtures>");
  process.exit(2);
}

const checks = [];
function check(name, ok, detail = "") {
  checks.push({ name, ok });
  console.log(`${ok ? "ok  " : "FAIL"} ${name}${ok ? "" : " " + detail}`);
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const dataHome = mkdtempSync(path.join(os.tmpdir(), "kv-finding-window-"));
let driver;
let base;
let session;
try {
  ({ driver, base } = await startDriver({ ...process.env, XDG_DATA_HOME: dataHome }));
  const created = await wd(base, "POST", "/session", {
    capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args: ["--automation"] } } },
  });
  session = created.sessionId;
  const s = `/session/${session}`;
  /** Runs an async function's body in the page with `args`; answers what it returns. */
  const run = (body, ...args) =>
    wd(base, "POST", `${s}/execute/async`, {
      script: `const done = arguments[arguments.length - 1];
        const args = Array.from(arguments).slice(0, -1);
        const store = () => globalThis.__KORVANEL_STORE__.getState();
        const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
        const shown = () => {
          const c = globalThis.__KORVANEL_PAGE_CANVAS__;
          return c && c.shownPage() === store().currentPageId && !c.isLoading();
        };
        (async () => { ${body} })().then(done, (e) => done({ failed: String(e) }));`,
      args,
    });
  /** Until `body` answers something truthy or `ms` pass (generous: a loaded machine is slow). */
  const until = async (body, ms = 60000) => {
    let value;
    for (const end = Date.now() + ms; !(value = await run(body)) && Date.now() < end; ) await sleep(100);
    return value;
  };
  await until("return !!document.querySelector('[data-testid=app-layout]');");
  // The main window by its title: frameless, at the screen's origin, so page pixels are window pixels.
  const window = xdotool("search", "--onlyvisible", "--name", "^Korvanel$").split("\n")[0];
  xdotool("windowfocus", "--sync", window);
  const click = ([x, y]) => xdotool("mousemove", "--window", window, String(Math.round(x)), String(Math.round(y)), "click", "1");
  const drag = async ([ax, ay], [bx, by]) => {
    xdotool("mousemove", "--window", window, String(Math.round(ax)), String(Math.round(ay)));
    xdotool("mousedown", "1");
    for (let i = 1; i <= 5; i++) {
      xdotool("mousemove", "--window", window, String(Math.round(ax + ((bx - ax) * i) / 5)), String(Math.round(ay + ((by - ay) * i) / 5)));
      await sleep(30);
    }
    xdotool("mouseup", "1");
  };
  /** World points of the page on screen to window pixels, through the canvas's view. */
  const worldToWindow = async () => {
    const { view, box } = await run(`const r = document.querySelector('[data-testid="page-surface"]').getBoundingClientRect();
      return { view: globalThis.__KORVANEL_PAGE_CANVAS__.getView(), box: { x: r.left, y: r.top } };`);
    return ([wx, wy]) => [box.x + wx * view.scale + view.x, box.y + wy * view.scale + view.y];
  };
  const centreOf = (selector) =>
    run(`const r = document.querySelector(args[0])?.getBoundingClientRect(); return r ? [r.left + r.width / 2, r.top + r.height / 2] : null;`, selector);
  const openPdf = (file) =>
    run(`const added = await store().uploadPdfs([{ path: args[0], name: args[0].split("/").pop() }]);
      if (!added.ok) return null;
      store().setCurrentPageId(added.added[0] + ":0");
      for (let i = 0; i < 200 && !shown(); i++) await sleep(50);
      await sleep(200);
      return added.added[0];`, path.join(fixtureDir, file));

  await run(`store().createProject("Window Finding"); return true;`);
  await openPdf("letter.pdf");

  // ---- search: Ctrl+F, a typed word, Enter on to the next hit's page
  click([900, 600]);
  xdotool("key", "--window", window, "ctrl+f");
  // Typing starts once the search field has the focus, or the first letters go elsewhere.
  await until(`return document.activeElement?.getAttribute("placeholder") === "Search document...";`);
  xdotool("type", "--delay", "30", "takeoff");
  const searchState = `const c = document.querySelector('[data-testid=search-counter]');
    return [store().currentPageId.split(':')[1], c ? c.textContent : null, document.activeElement.getAttribute('placeholder')].join(" ");`;
  const stepped = [await until(`const state = (() => { ${searchState} })(); return state.includes("/") && state;`)];
  for (const page of ["1", "2"]) {
    xdotool("key", "--window", window, "Return");
    stepped.push(await until(`const state = (() => { ${searchState} })(); return state.startsWith(args0) && state;`.replace("args0", JSON.stringify(page + " "))));
  }
  check(
    "real window: Ctrl+F, a typed word and Enter step to the next pages with hits",
    JSON.stringify(stepped) === JSON.stringify(["0 1 / 1 Search document...", "1 1 / 1 Search document...", "2 1 / 1 Search document..."]),
    JSON.stringify(stepped),
  );
  xdotool("key", "--window", window, "Escape");
  const closed = await until(`return !document.querySelector('[data-testid=search-panel]') && store().searchHighlights.length === 0;`);
  check("real window: Escape closes the search field and clears the highlights", closed === true, String(closed));

  // ---- auto-count: one symbol boxed with a real drag, the candidates applied
  await openPdf("symbols.pdf");
  const [sample] = readFileSync(path.join(fixtureDir, "symbols.txt"), "utf8").trim().split("\n").map((l) => l.split(" ").map(Number));
  await run(`store().startAutoCount(null); return true;`);
  await until(`return !!document.querySelector('[data-testid="auto-count-prompt"]');`);
  const at = await worldToWindow();
  await drag(at([sample[0], sample[1]]), at([sample[0] + sample[2], sample[1] + sample[3]]));
  // A drag lands on whole pixels, so the box is a little looser than the fixture's: more
  // candidates come back for review, the 12 copies are the accepted ones.
  const scanned = await until(`const p = document.querySelector('[data-testid="auto-count-panel"]');
    return p && p.textContent.includes("Found ") && store().autoCountCandidates.filter((c) => c.status === "accepted").map((c) => [Math.round(c.center.x), Math.round(c.center.y)]);`, 120000);
  const copies = readFileSync(path.join(fixtureDir, "symbols.txt"), "utf8").trim().split("\n").slice(1).map((l) => l.split(" ").map(Number));
  const apply = await run(`return document.querySelector('[data-testid="auto-count-panel"] footer button:last-child')?.textContent;`);
  check(
    "real window: a boxed symbol accepts its 12 copies and offers \"Apply 12 Counts\"",
    scanned.length === 12 && scanned.every(([x, y]) => copies.some(([cx, cy]) => Math.hypot(x - cx, y - cy) < 10)) && apply === "Apply 12 Counts",
    `${JSON.stringify(scanned)} ${apply}`,
  );
  click(await centreOf('[data-testid="auto-count-panel"] footer button:last-child'));
  const counted = await until(`if (store().isAutoCountActive) return false;
    const page = store().currentProject.markups[store().currentPageId] ?? [];
    return page.filter((m) => m.type === "count").map((m) => m.properties.count).join(",") || false;`);
  check("real window: Apply adds one count of 12", counted === "12", String(counted));

  /** Batch rename on the page on screen with a real drag between two world points, then Apply;
   * answers the "names ready" text the dialog showed once every page was read. */
  const renameByDrag = async (from, to) => {
    await run(`store().setIsBatchRenameActive(true); return true;`);
    await until(`return !!document.querySelector('[data-testid="batch-rename-prompt"]');`);
    const onSheet = await worldToWindow();
    await drag(onSheet(from), onSheet(to));
    const ready = await until(`return document.querySelector('[data-testid="batch-rename-progress"]')?.textContent === "100%" && document.querySelector('[data-testid="batch-rename-ready"]')?.textContent;`);
    click(await centreOf('[data-testid="batch-rename-dialog"] .kv-dialog-footer button:last-child'));
    await until(`return !document.querySelector('[data-testid="batch-rename-dialog"]');`);
    return ready;
  };
  const pageNames = (pdf, count) => run(`return Array.from({ length: args[1] }, (_, i) => store().currentProject.pageMetadata[args[0] + ":" + i]?.name ?? null);`, pdf, count);

  // ---- batch rename: the title block of a 10-sheet set boxed with a real drag
  const sheets = await openPdf("sheet_set_10.pdf");
  const ready = await renameByDrag([1250, 2090], [1780, 2290]);
  check("real window: every sheet of the set has a name ready", ready === "10 / 10", String(ready));
  click(await centreOf('button[aria-label="Pages"]'));
  const listed = await until(`const b = [...document.querySelectorAll('[data-testid="pages-view"] .kv-page-button')].map((x) => x.textContent);
    return b.length > 0 && b;`);
  const names = await pageNames(sheets, 10);
  const expected = Array.from({ length: 10 }, (_, i) => `A-1${String(i + 1).padStart(2, "0")}`);
  check(
    "real window: the sheets take their title text as names and the page list shows them",
    JSON.stringify(names) === JSON.stringify(expected) && expected.every((n) => listed.some((t) => t.includes(n))),
    JSON.stringify({ names, listed }),
  );

  // ---- batch rename on a set fed in turned several ways (/Rotate 90 90 0 180 270 90): the box
  // dragged over the title block of the sheet turned 270 names every sheet from its own block.
  const turnedSet = await openPdf("sheet_set_turned.pdf");
  await run(`store().setCurrentPageId(args[0] + ":4"); for (let i = 0; i < 200 && !shown(); i++) await sleep(50); await sleep(200); return true;`, turnedSet);
  // The block (x 1260..1770, y 2100..2280 on the unturned sheet) a quarter turn back.
  const turnedReady = await renameByDrag([2090, 56], [2290, 586]);
  check("real window: every sheet of the turned set has a name ready", turnedReady === "6 / 6", String(turnedReady));
  const turnedNames = await pageNames(turnedSet, 6);
  check(
    "real window: each sheet of the turned set takes the sheet number of its own title block",
    JSON.stringify(turnedNames) === JSON.stringify(["A-201", "A-202", "A-203", "A-204", "A-205", "A-206"]),
    JSON.stringify(turnedNames),
  );
} catch (e) {
  check("run", false, e?.stack ?? String(e));
} finally {
  if (session) await wd(base, "DELETE", `/session/${session}`).catch(() => {});
  driver?.kill("SIGTERM");
  rmSync(dataHome, { recursive: true, force: true });
}
const failed = checks.filter((c) => !c.ok).length;
console.log(`e2e finding window: ${checks.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
