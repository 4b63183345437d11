// A long randomized session of an estimator's actions (a "monkey" soak) in headless Chromium
// against korvanel-devhost, with real pointer and key input and invariant checks:
//   node e2e/soak.mjs <korvanel-devhost> <built front end> <fixture folder>
//        [--seed N] [--steps N] [--every N] [--log out.jsonl] [--replay in.jsonl,...] [--kinds a,b]
//        [--stop-on-fault]
// Prints the seed and writes every action to the log (one JSON line each); --replay carries out a
// log's actions instead of random ones. Checked after every step: no page error, console error or
// unhandled rejection; stored markups keep their shape rules and values match their geometry; the
// markups equal the state the undo history says they should have. Every --every steps: the
// takeoff table against quantities recomputed from geometry and the page scale, the native store
// against the front end, and the JS heap. Also: undo all the way and redo all the way, the
// estimates view against its rows and against geometry, save and reopen giving the same project.
// Actions check their own outcome too: a drag ended by Escape or a right-click changes nothing, a
// ring closed by a double-click on its first corner stores it once, a press outside a modal dialog
// leaves it open with its typing and its focus, a menu pressed right after a relaunch opens, a
// click after Shift, the snap toggle, the view or the page changed under a still pointer lands
// where the crosshair showed, two quick saves leave the file with the later state, a plan added
// again comes as a new plan of the same pages, and of two overlapping opens the one asked for
// last is shown with its own markups. Mid-shape (e2e/soakMidShape.mjs): after an undo or a redo no
// markup is left without a shape, the points shown go into a markup on Enter and into none on
// Escape, Escape in each tool state changes nothing stored, a multi-selection pastes whole on
// another page, each undo and redo of a vertex-drag chain gives that step's state, and another
// project opened mid-shape comes as its file holds it. The sweep also redoes and undoes again
// the steps undone before it.
import { appendFileSync, copyFileSync, existsSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { launchChromium, shutDown, startDevhost } from "./devhostRun.mjs";
import { answerFileDialogs, pageShown, sleep } from "./pageSteps.mjs";
import { clicks, nextAction, perform, readScene, TOOL_KEYS } from "./soakActions.mjs";
import { canonicalText, estimateItems, markupsText, projectFaults, randomSource, shapelessMarkups, shownQuantity } from "./soakModel.mjs";

const [devhostBin, distDir, fixtureDir, ...rest] = process.argv.slice(2);
if (!devhostBin || !distDir || !fixtureDir) {
  console.error("usage: soak.mjs <korvanel-devhost> <dist> <fixtures> [--seed N] [--steps N] [--every N] [--log file] [--replay file] [--stop-on-fault]");
  process.exit(2);
}
const flag = (name, fallback) => {
  const i = rest.indexOf(`--${name}`);
  return i >= 0 ? rest[i + 1] : fallback;
};
const seed = Number(flag("seed", String(Date.now() % 1e9)));
const replay = flag("replay", null);
// Several logs (comma-separated) replay one after the other, each on a new project.
const readLog = (file) => readFileSync(file, "utf8").split("\n").filter((l) => l.trim()).map((l) => JSON.parse(l)).map((e) => e.action ?? e);
const replayed = replay ? replay.split(",").flatMap((file, i) => [...(i > 0 ? [{ t: "fresh" }] : []), ...readLog(file)]) : null;
const steps = replayed ? replayed.length : Number(flag("steps", "300"));
const every = Number(flag("every", "25"));
const stopOnFault = rest.includes("--stop-on-fault");
// --kinds page,wheel,undo,...: only those actions (a long run of them shows what leaks).
const kinds = flag("kinds", null)?.split(",") ?? null;
const tmpDir = mkdtempSync(path.join(os.tmpdir(), "korvanel-soak-"));
const logFile = flag("log", path.join(tmpDir, `soak-${seed}.jsonl`));
writeFileSync(logFile, "");
console.log(`soak: seed ${seed}, ${steps} steps, log ${logFile}${replay ? `, replaying ${replay}` : ""}`);

const faults = [];
/** How many times each check compared something, so a quiet run is known to have looked. */
const looked = {};
const saw = (what, n = 1) => (looked[what] = (looked[what] ?? 0) + n);
let step = 0;
let lastAction = null;
function fault(kind, detail) {
  const entry = { step, kind, detail: String(detail).slice(0, 1500), action: lastAction };
  faults.push(entry);
  console.log(`FAULT step ${step} ${kind}: ${entry.detail}`);
  if (stopOnFault) throw new Error("stopped at the first fault");
}

const project = (page) => page.evaluate(() => globalThis.__KORVANEL_STORE__.getState().currentProject);

/** The undo history as entry ids that stay with an entry while it moves between past and future. */
const historyIds = (page) =>
  page.evaluate(() => {
    const g = globalThis;
    g.__SOAK_IDS__ ??= { map: new WeakMap(), next: 1 };
    const ids = g.__SOAK_IDS__;
    const id = (e) => {
      if (!ids.map.has(e)) ids.map.set(e, ids.next++);
      return ids.map.get(e);
    };
    const h = g.__KORVANEL_STORE__.getState().history;
    // A project made current empties the history: counted, so the model starts again there.
    if (!h.__soakCounted) {
      const clear = h.clear.bind(h);
      h.clear = () => ((ids.clears = (ids.clears ?? 0) + 1), clear());
      h.__soakCounted = true;
    }
    return { past: h.past.map(id), future: h.future.map(id), clears: ids.clears ?? 0 };
  });

/**
 * What the markups should be given the history: the state after each entry as first seen, and
 * the state before the oldest entry. Entries made several at once by one action (an area is an
 * add and an update) leave the earlier ones unknown; those are skipped, not guessed.
 */
function historyModel() {
  const after = new Map();
  let base = null;
  let last = { past: [], future: [], clears: 0 };
  return {
    reset(markups) {
      after.clear();
      base = markups;
      last = { ...last, past: [], future: [] };
    },
    expected(ids) {
      return ids.past.length ? after.get(ids.past.at(-1)) ?? null : base;
    },
    /** Takes in the state after an action; answers a fault text or null. */
    observe(ids, markups, byHistoryKey) {
      if (ids.clears !== last.clears) {
        // Steps made after the project became current (its loading ends in the middle of an
        // action) leave the state it began with unknown.
        this.reset(ids.past.length ? null : markups);
        if (ids.past.length) after.set(ids.past.at(-1), markups);
        last = ids;
        return null;
      }
      const known = new Set([...last.past, ...last.future]);
      const fresh = ids.past.filter((id) => !known.has(id));
      const gone = last.past.filter((id) => !ids.past.includes(id) && !ids.future.includes(id));
      let problem = null;
      if (gone.length) {
        // Entries leave from the front of a full history; any other leaving is a step dropped.
        if (gone.some((id, i) => last.past[i] !== id)) problem = `history entries ${gone.join(",")} dropped`;
        base = after.get(gone.at(-1)) ?? null;
      }
      if (fresh.length && !byHistoryKey) {
        for (const id of fresh) after.set(id, null);
        after.set(fresh.at(-1), markups);
      } else if (fresh.length) {
        problem = `undo or redo made new history entries ${fresh.join(",")}`;
      } else if (!problem) {
        const want = this.expected(ids);
        if (want) saw("history state");
        if (want !== null && want !== undefined && want !== markups) problem = `markups differ from the history's state (past ${ids.past.length}, future ${ids.future.length})`;
      }
      last = ids;
      return problem;
    },
  };
}

function firstDifference(a, b) {
  let i = 0;
  while (i < a.length && a[i] === b[i]) i++;
  return `at ${i}: ${a.slice(Math.max(0, i - 120), i + 200)} <> ${b.slice(Math.max(0, i - 120), i + 200)}`;
}

/** The project as a file keeps it: what must survive a save and an open. */
const fileForm = (p) => canonicalText({ id: p.id, name: p.name, markups: p.markups, pageMetadata: p.pageMetadata, jobInfo: p.jobInfo ?? null, pdfs: p.pdfs.map(({ id, name, pageCount }) => ({ id, name, pageCount })) });

let host;
let browser;
// A soak stopped from outside still takes its dev host and browser with it.
process.on("SIGTERM", () => shutDown(browser, host).finally(() => process.exit(1)));
const heap = [];
let status = 1;
try {
  host = await startDevhost(devhostBin, distDir, { XDG_DATA_HOME: path.join(tmpDir, "data") }, true);
  browser = await launchChromium();
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  await page.addInitScript(() => {
    globalThis.__SOAK_REJECTIONS__ = [];
    globalThis.addEventListener("unhandledrejection", (e) => globalThis.__SOAK_REJECTIONS__.push(String(e.reason?.stack ?? e.reason)));
  });
  page.on("pageerror", (e) => fault("page error", e.stack ?? e));
  // Chromium logs a failed fetch itself; the application reads files that may not exist yet.
  page.on("console", (m) => m.type() === "error" && !m.text().startsWith("Failed to load resource") && fault("console error", m.text()));
  // A control that is not there fails its action in seconds, not half a minute.
  page.setDefaultTimeout(8000);
  const cdp = await page.context().newCDPSession(page);
  await page.goto(host.url);
  await page.waitForSelector('[data-testid="app-layout"]', { timeout: 60000 });

  // The project and its two documents come from the store's actions (the dev host answers no
  // file dialog); the dialogs of Save and Open answer the soak's own project file.
  const kvn = path.join(tmpDir, "soak.kvn");
  const model = historyModel();
  // A second project file (another project, one plan and three counted points) for opens that
  // overlap: each such open starts from this first state of it.
  const otherKvn = path.join(tmpDir, "other.kvn");
  const otherFirst = path.join(tmpDir, "other-first.kvn");
  let otherForm = null;
  async function otherProject() {
    otherForm = fileForm(await page.evaluate(async ({ file, kvn }) => {
      const store = globalThis.__KORVANEL_STORE__;
      const s = () => store.getState();
      s().createProject("Other Job");
      await s().uploadPdfs([file]);
      // Its pages named from their text before the save, so that the file holds the names too.
      for (let i = 0; i < 400 && s().currentProject.pdfs[0].ingestionStatus === "processing"; i++) await new Promise((r) => setTimeout(r, 25));
      const pageId = s().currentPageId;
      s().addMarkup({ id: crypto.randomUUID(), type: "count", pageId, paths: [[{ x: 300, y: 300 }, { x: 600, y: 450 }, { x: 900, y: 300 }]], properties: { name: "Other count", count: 3 } });
      store.setState({ projectFilePath: kvn });
      await s().saveProjectToFile();
      return s().currentProject;
    }, { file: { path: path.join(fixtureDir, "letter.pdf"), name: "other.pdf" }, kvn: otherKvn }));
    copyFileSync(otherKvn, otherFirst);
  }
  async function freshProject() {
    if (!otherForm) await otherProject();
    await page.evaluate(async ({ files, kvn }) => {
      const s = () => globalThis.__KORVANEL_STORE__.getState();
      s().createProject("Soak Job");
      await s().uploadPdfs(files);
      globalThis.__KORVANEL_STORE__.setState({ projectFilePath: kvn });
      globalThis.__E2E_OPEN_PATH__ = kvn;
    }, { files: [{ path: path.join(fixtureDir, "letter.pdf"), name: "letter.pdf" }, { path: path.join(fixtureDir, "cad_lights.pdf"), name: "lights.pdf" }], kvn });
    await pageShown(page);
    const guide = await page.$('[data-testid="help-guide"]');
    if (guide) await page.keyboard.press("Escape");
    await page.mouse.move(700, 400);
    // Saved at once, so that Open (a key the soak may press at any time) finds the file.
    const before = existsSync(kvn) ? statSync(kvn).mtimeMs : 0;
    await page.keyboard.press("Control+s");
    for (let i = 0; i < 200 && (existsSync(kvn) ? statSync(kvn).mtimeMs : 0) === before; i++) await sleep(50);
    model.reset(markupsText((await project(page)).markups));
  }
  await answerFileDialogs(page, tmpDir);
  await freshProject();
  const rng = randomSource(seed);

  async function settleFrame() {
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  }

  async function observeHistory(byHistoryKey) {
    await settleFrame();
    const [ids, p] = await Promise.all([historyIds(page), project(page)]);
    const problem = model.observe(ids, markupsText(p.markups), byHistoryKey);
    if (problem) fault("undo history", problem);
    return { ids, p };
  }

  async function nativeMatches() {
    const read = () => page.evaluate(async () => {
      const s = globalThis.__KORVANEL_STORE__.getState();
      const id = s.currentPageId;
      if (!id) return null;
      return { native: await globalThis.__KORVANEL_SHELL__.invoke("get_all_markups", { pageId: id }), local: s.currentProject.markups[id] ?? [] };
    });
    // Hiding a markup is not sent to the native store (its queries skip nothing the front end shows).
    const view = (list) => canonicalText(list.map(({ id, type, pageId, paths, properties: { hidden, ...properties } }) => ({ id, type, pageId, paths, properties })).sort((a, b) => (a.id < b.id ? -1 : 1)));
    let last = null;
    for (let i = 0; i < 40; i++) {
      last = await read();
      if (!last || view(last.native) === view(last.local)) return void saw("native page");
      await sleep(50);
    }
    fault("native store", firstDifference(view(last.native), view(last.local)));
  }

  /** The takeoff table on screen against the current page's geometry and scale. */
  async function takeoffMatches() {
    const shown = await page.evaluate(() => {
      const table = document.querySelector('[data-testid="takeoff-table"]');
      if (!table || !table.querySelector("tbody")) return null;
      const heads = [...table.querySelectorAll("thead th")].map((th) => th.textContent.replace(/[↑↓]/g, "").trim());
      const col = (name) => heads.indexOf(name);
      return {
        title: table.querySelector(".kv-panel-title")?.textContent,
        rows: [...table.querySelectorAll("tbody tr.kv-takeoff-row")].map((tr) => {
          const cells = [...tr.children].map((td) => td.textContent.trim());
          return { name: cells[col("Name")], value: cells[col("Value")], total: cells[col("Total")] };
        }),
      };
    });
    const p = await project(page);
    const pageId = await page.evaluate(() => globalThis.__KORVANEL_STORE__.getState().currentPageId);
    const ppf = p.pageMetadata[pageId]?.scale?.pixelsPerFoot ?? 1;
    const markups = (p.markups[pageId] ?? []).filter((m) => ["area", "linear", "segment", "count"].includes(m.type) && m.paths.some((path) => path.length > 0));
    if (!shown) {
      if (markups.length) fault("takeoff table", `no rows shown for ${markups.length} markups`);
      return;
    }
    const expected = markups.map((m) => {
      const q = shownQuantity(m, ppf);
      const cost = typeof m.properties.unitCost === "number" ? m.properties.unitCost : 0;
      return { name: m.properties.name || m.type, q, total: q * cost };
    });
    if (shown.rows.length !== expected.length || shown.title !== `${expected.length} Markups`) {
      fault("takeoff table", `${shown.rows.length} rows (${shown.title}) for ${expected.length} markups`);
      return;
    }
    const num = (t) => Number((t ?? "").replace(/[$,]/g, "").replace(/^[^\d-]*/, "").split(" ")[0]);
    // Each shown row pairs with the unpaired markup of its name whose quantity is nearest.
    const unpaired = [...expected];
    saw("takeoff row", shown.rows.length);
    shown.rows.forEach((row) => {
      const value = num(row.value);
      // Copies of one markup have one quantity: among those, the nearest total.
      const total = row.total === "-" ? 0 : num(row.total);
      const distance = (e) => [Math.round(Math.abs(e.q - value) * 100), Math.abs(e.total - total)];
      const same = unpaired.filter((e) => e.name === row.name).sort((a, b) => distance(a)[0] - distance(b)[0] || distance(a)[1] - distance(b)[1]);
      const want = same[0] ?? { name: "(none)", q: NaN, total: NaN };
      if (same[0]) unpaired.splice(unpaired.indexOf(want), 1);
      const tolerance = Math.abs(want.q) < 0.01 ? 0.00006 : 0.0051;
      if (row.name !== want.name || !(Math.abs(value - want.q) <= tolerance + 1e-9 * Math.abs(want.q))) fault("takeoff table", `row "${row.name}" shows ${row.value}, geometry gives ${want.name} ${want.q}`);
      if (!(Math.abs(total - want.total) <= 0.0051 + 1e-9 * Math.abs(want.total))) fault("takeoff table", `row "${row.name}" total ${row.total}, expected ${want.total}`);
    });
  }

  async function estimatesMatch() {
    await page.click('nav[aria-label="Views"] button[aria-label="Estimates"]');
    await page.waitForSelector('[data-testid="estimates-view"]', { timeout: 10000 });
    await sleep(100);
    const shown = await page.evaluate(() => {
      const heads = [...document.querySelectorAll('[data-testid="estimates-table"] thead th')].map((th) => th.textContent.replace(/[↑↓]/g, "").trim());
      return {
        summary: document.querySelector('[data-testid="estimates-summary"]')?.textContent ?? "",
        heads,
        rows: [...document.querySelectorAll('[data-testid="estimate-row"]')].map((tr) => [...tr.children].map((td) => td.textContent.trim())),
      };
    });
    const p = await project(page);
    const items = estimateItems(p);
    const money = (t) => Number(String(t).replace(/[^0-9.-]/g, ""));
    const grand = money(shown.summary.split("Grand Total:")[1] ?? "NaN");
    const totalCol = shown.heads.findIndex((h) => /^Total$|Grand Total/.test(h));
    const rowSum = shown.rows.reduce((s, r) => s + money(r[totalCol]), 0);
    const expected = items.reduce((s, i) => s + i.total, 0);
    saw("estimates view");
    if (!shown.summary.includes(`${items.length} item`)) fault("estimates", `summary "${shown.summary}" for ${items.length} items`);
    if (shown.rows.length !== items.length) fault("estimates", `${shown.rows.length} rows for ${items.length} items`);
    if (totalCol >= 0 && Math.abs(rowSum - grand) > 0.01 * Math.max(1, shown.rows.length)) fault("estimates", `rows sum to ${rowSum}, summary says ${grand}`);
    if (!(Math.abs(grand - expected) <= 0.011)) fault("estimates", `grand total ${grand}, geometry and prices give ${expected.toFixed(4)} (${shown.summary})`);
    await page.click('nav[aria-label="Views"] button[aria-label="Tools"]');
    await page.waitForSelector('[data-testid="page-surface"]', { timeout: 10000 });
    await pageShown(page);
  }

  async function save() {
    await page.click('[data-testid="title-bar"] button:has-text("Save Project")');
    const ok = await page.waitForSelector("text=Project saved!", { timeout: 10000 }).then(() => true, () => false);
    if (!ok) fault("save", "no \"Project saved!\" toast");
    return ok;
  }

  async function reopen() {
    if (!(await save())) return;
    const saved = fileForm(await project(page));
    // Open answers the file just saved (Save As may have moved the project to another file).
    await page.evaluate(() => (globalThis.__E2E_OPEN_PATH__ = globalThis.__KORVANEL_STORE__.getState().projectFilePath));
    await page.keyboard.press("Control+o");
    await page.waitForFunction(() => {
      const s = globalThis.__KORVANEL_STORE__.getState();
      return !s.isLoadingProject && Object.values(s.pdfOpenStates ?? {}).every((v) => v === "open");
    }, null, { timeout: 30000, polling: 50 });
    await pageShown(page);
    const p = await project(page);
    const opened = fileForm(p);
    saw("reopen");
    if (opened !== saved) fault("save and reopen", firstDifference(opened, saved));
    model.reset(markupsText(p.markups));
    const guide = await page.$('[data-testid="help-guide"]');
    if (guide) await page.keyboard.press("Escape");
  }

  const opened = () =>
    page.waitForFunction(() => {
      const s = globalThis.__KORVANEL_STORE__.getState();
      return s.currentProject && !s.isLoadingProject && Object.values(s.pdfOpenStates ?? {}).every((v) => v === "open");
    }, null, { timeout: 30000, polling: 50 });

  /** Opens a project file by Ctrl+O and its dialog, and waits for its plans. */
  async function openByKeys(file) {
    await page.evaluate((f) => (globalThis.__E2E_OPEN_PATH__ = f), file);
    await page.keyboard.press("Control+o");
    await opened();
    await pageShown(page);
    const guide = await page.$('[data-testid="help-guide"]');
    if (guide) await page.keyboard.press("Escape");
    const p = await project(page);
    model.reset(markupsText(p.markups));
    return p;
  }

  /**
   * A project file opened while another open (of the same file or the other project's) is still
   * under way: the project shown is the one asked for last, with its own markups in the front end
   * and the native store; then the soak's own project is opened again.
   */
  async function openTwice({ first, second, gap }) {
    const files = { soak: kvn, other: otherKvn };
    const current = await page.evaluate(() => globalThis.__KORVANEL_STORE__.getState().projectFilePath);
    if (current !== kvn) await openByKeys(kvn);
    if (!(await save())) return;
    const forms = { soak: fileForm(await project(page)), other: otherForm };
    copyFileSync(otherFirst, otherKvn);
    // The help guide a project opens with would keep the second Ctrl+O from the window.
    const guideShown = await page.evaluate(() => {
      const s = globalThis.__KORVANEL_STORE__.getState();
      const was = s.preferences.showHelpGuideOnStartup;
      s.setShowHelpGuideOnStartup(false);
      return was;
    });
    await page.evaluate((f) => (globalThis.__E2E_OPEN_PATH__ = f), files[first]);
    await page.keyboard.press("Control+o");
    if (gap) await sleep(gap);
    await page.evaluate((f) => (globalThis.__E2E_OPEN_PATH__ = f), files[second]);
    await page.keyboard.press("Control+o");
    await opened();
    // An overtaken open that ends late must not take the window back.
    await sleep(400);
    await opened();
    await pageShown(page);
    await page.evaluate((was) => globalThis.__KORVANEL_STORE__.getState().setShowHelpGuideOnStartup(was), guideShown);
    const p = await project(page);
    const shownFile = await page.evaluate(() => globalThis.__KORVANEL_STORE__.getState().projectFilePath);
    saw("overlapping opens");
    const what = `${first} then ${second}, ${gap} ms apart`;
    if (shownFile !== files[second]) fault("overlapping opens", `${what}: the window shows the project of ${shownFile}`);
    else if (fileForm(p) !== forms[second]) fault("overlapping opens", `${what}: ${firstDifference(fileForm(p), forms[second])}`);
    await nativeMatches();
    model.reset(markupsText(p.markups));
    const guide = await page.$('[data-testid="help-guide"]');
    if (guide) await page.keyboard.press("Escape");
    if (second !== "soak") await openByKeys(kvn);
  }

  /**
   * Another project opened in the middle of a shape: it comes as its file holds it (no point of
   * the shape in it, nothing shapeless), a shape begun there and given up leaves it so, and the
   * soak's project opened again is as it was saved before the shape began.
   */
  async function switchMidShape({ tool, before, after }) {
    const current = await page.evaluate(() => globalThis.__KORVANEL_STORE__.getState().projectFilePath);
    if (current !== kvn) await openByKeys(kvn);
    if (!(await save())) return;
    const saved = fileForm(await project(page));
    copyFileSync(otherFirst, otherKvn);
    await page.keyboard.press(TOOL_KEYS[tool]);
    await clicks(page, before);
    const other = await openByKeys(otherKvn);
    saw("project switched mid-shape");
    if (fileForm(other) !== otherForm) fault("project switched mid-shape", `the other project opened mid-${tool}: ${firstDifference(fileForm(other), otherForm)}`);
    for (const m of shapelessMarkups(other)) fault("project switched mid-shape", `${m.type} ${m.id} without a shape in the project opened mid-${tool}`);
    await page.keyboard.press(TOOL_KEYS[tool]);
    await clicks(page, after);
    await page.keyboard.press("Escape");
    await page.keyboard.press("v");
    const mine = await openByKeys(kvn);
    if (fileForm(mine) !== saved) fault("project switched mid-shape", `the project left mid-${tool} and opened again: ${firstDifference(fileForm(mine), saved)}`);
  }

  /**
   * Undo all the way, then redo all the way: the first and last states come back exactly. Steps
   * undone before the sweep are then redone and undone again, landing on the same state too.
   */
  async function sweep() {
    const start = await historyIds(page);
    const end = markupsText((await project(page)).markups);
    for (let i = 0; i < start.past.length; i++) {
      await page.keyboard.press("Control+z");
      await observeHistory(true);
    }
    const bottom = await historyIds(page);
    if (bottom.past.length !== 0) fault("undo all", `${bottom.past.length} steps left after ${start.past.length} undos`);
    // Redo as far as the sweep undid: steps undone before it stay undone.
    for (let i = 0; i < start.past.length; i++) {
      await page.keyboard.press("Control+Shift+z");
      await observeHistory(true);
    }
    const top = markupsText((await project(page)).markups);
    saw("undo and redo all", start.past.length);
    if (top !== end) fault("redo all", firstDifference(top, end));
    for (const key of [...start.future.map(() => "Control+Shift+z"), ...start.future.map(() => "Control+z")]) {
      await page.keyboard.press(key);
      await observeHistory(true);
    }
    const back = markupsText((await project(page)).markups);
    saw("redo and undo of the future", start.future.length);
    if (back !== end) fault("redo and undo of the future", firstDifference(back, end));
    await nativeMatches();
  }

  /**
   * The window started again on the saved project: a menu pressed at once (before the later parts
   * have loaded) opens, and the project opened from the welcome screen is the one saved.
   */
  /**
   * Keys sent at once with the press on Settings in the static first frame: they take effect in
   * the order sent once the application is in place. Escape closes the menu the press opened,
   * Ctrl+N opens the new project dialog, a tool key without a project does nothing.
   */
  async function earlyKeys(keys) {
    for (const key of keys) await page.keyboard.press(key);
    await page.waitForSelector('[data-testid="app-layout"]', { timeout: 60000 });
    const wantDialog = keys.includes("Control+n");
    const dialog = await page.waitForSelector('[data-testid="new-project-dialog"]', { timeout: wantDialog ? 10000 : 500 }).then(() => true, () => false);
    saw("keys at start");
    const menu = !!(await page.$('[role="menu"]'));
    if (dialog !== wantDialog) fault("keys at start", `keys ${keys.join(" ")} sent with the Settings press at start: the new project dialog is ${dialog ? "open" : "not open"}${menu ? ", the menu open" : ""}`);
    else if (menu) fault("keys at start", `Escape sent after the Settings press at start left its menu open`);
    if (dialog) await page.keyboard.press("Escape");
    if (await page.$('[role="menu"]')) await page.keyboard.press("Escape");
  }

  async function relaunch(early) {
    if (!(await save())) return;
    const saved = fileForm(await project(page));
    const file = await page.evaluate(() => globalThis.__KORVANEL_STORE__.getState().projectFilePath);
    await page.reload({ waitUntil: "commit" });
    // A press where the button shows, as a hand would make it: the stand-in may give way to the
    // real trigger between finding it and pressing it.
    const settings = page.locator('button[aria-label="Settings"]').first();
    let box = null;
    for (const end = Date.now() + 30000; !box && Date.now() < end; ) box = await settings.boundingBox({ timeout: 1000 }).catch(() => null);
    const atPress = box && (await page.evaluate(() => {
      globalThis.__SOAK_MENU_SEEN__ = 0;
      new MutationObserver(() => document.querySelector('[role="menu"]') && (globalThis.__SOAK_MENU_SEEN__ += 1)).observe(document.body, { childList: true, subtree: true });
      const b = document.querySelector('button[aria-label="Settings"]');
      return `haspopup ${b?.getAttribute("aria-haspopup")}, welcome ${!!document.querySelector(".kv-welcome-kicker")}`;
    }).catch((e) => String(e)));
    const pressed = !!box && (await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2).then(() => true, () => false));
    if (pressed && early) await earlyKeys(early);
    else if (pressed) {
      const opened = await page.waitForSelector('[role="menu"]', { timeout: 10000 }).then(() => true, () => false);
      saw("menu at start");
      if (!opened) {
        const under = await page.evaluate(([x, y]) => document.elementFromPoint(x, y)?.outerHTML.slice(0, 160), [box.x + box.width / 2, box.y + box.height / 2]).catch(() => null);
        const seen = await page.evaluate(() => globalThis.__SOAK_MENU_SEEN__).catch(() => null);
        fault("menu at start", `the Settings menu pressed at start did not open (at the press: ${atPress}; menu seen ${seen}; now under the press: ${under})`);
      }
      await page.keyboard.press("Escape");
    } else fault("menu at start", "no Settings button after start");
    await page.waitForSelector('[data-testid="app-layout"]', { timeout: 60000 });
    await answerFileDialogs(page, tmpDir);
    await page.evaluate((kvn) => (globalThis.__E2E_OPEN_PATH__ = kvn), file);
    await page.mouse.move(700, 400);
    await page.keyboard.press("Control+o");
    await page.waitForFunction(() => {
      const s = globalThis.__KORVANEL_STORE__.getState();
      return s.currentProject && !s.isLoadingProject && Object.values(s.pdfOpenStates ?? {}).every((v) => v === "open");
    }, null, { timeout: 30000, polling: 50 });
    await pageShown(page);
    const p = await project(page);
    saw("relaunch");
    const opened = fileForm(p);
    if (opened !== saved) fault("relaunch and open", firstDifference(opened, saved));
    model.reset(markupsText(p.markups));
    const guide = await page.$('[data-testid="help-guide"]');
    if (guide) await page.keyboard.press("Escape");
  }

  const ctx = {
    pageShown: () => pageShown(page),
    settled: () => settleFrame(),
    fault,
    saw,
    afterHistoryKey: () => observeHistory(true),
    async special(action) {
      if (action.t === "estimates") await estimatesMatch();
      else if (action.t === "save") await save();
      else if (action.t === "reopen") await reopen();
      else if (action.t === "sweep") await sweep();
      else if (action.t === "fresh") await freshProject();
      else if (action.t === "relaunch") await relaunch(action.early);
      else if (action.t === "openTwice") await openTwice(action);
      else if (action.t === "switchMidShape") await switchMidShape(action);
      else return `unknown action ${action.t}`;
      return null;
    },
  };

  const started = Date.now();
  const reportedShapeless = new Set();
  for (step = 1; step <= steps; step++) {
    const scene = await readScene(page);
    const action = replayed ? replayed[step - 1] : step % (every * 4) === 0 ? { t: "sweep" } : nextAction(rng, scene, step, kinds);
    lastAction = action;
    let note = null;
    try {
      note = await perform(page, action, ctx);
    } catch (e) {
      note = `action failed: ${String(e.message ?? e).split("\n")[0]}`;
      await page.keyboard.press("Escape").catch(() => {});
    }
    appendFileSync(logFile, `${JSON.stringify({ step, action, ...(note ? { note } : {}) })}\n`);
    if (note) console.log(`step ${step} ${action.t}: ${note}`);
    // A dialog left open would take every later key: say so and close it.
    const dialog = await page.$('[role="dialog"], [role="alertdialog"]');
    if (dialog) {
      console.log(`step ${step}: dialog left open: ${(await dialog.textContent()).slice(0, 80)}`);
      await page.keyboard.press("Escape");
    }
    await observeHistory(action.t === "undo" || action.t === "redo");
    const p = await project(page);
    for (const f of projectFaults(p)) fault("markup rules", f);
    const idle = await page.evaluate(() => globalThis.__KORVANEL_STORE__.getState().activeTool === "select");
    for (const m of idle ? shapelessMarkups(p) : []) {
      if (reportedShapeless.has(m.id)) continue;
      reportedShapeless.add(m.id);
      fault("markup rules", `${m.type} ${m.id} left without a shape once no drawing is under way: ${JSON.stringify(m.paths)}`);
    }
    saw("markup rules", Object.values(p.markups).reduce((n, l) => n + l.length, 0));
    const rejections = await page.evaluate(() => globalThis.__SOAK_REJECTIONS__.splice(0));
    for (const r of rejections) fault("unhandled rejection", r);
    if (step % every === 0) {
      await sleep(200);
      await nativeMatches();
      await takeoffMatches();
      await cdp.send("HeapProfiler.collectGarbage");
      const { usedSize } = await cdp.send("Runtime.getHeapUsage");
      const markups = Object.values(p.markups).reduce((n, l) => n + l.length, 0);
      heap.push({ step, mb: usedSize / 1048576, markups });
      console.log(`step ${step}: heap ${(usedSize / 1048576).toFixed(1)} MB, ${markups} markups, ${faults.length} faults, ${((Date.now() - started) / step).toFixed(0)} ms a step`);
    }
  }
  // The heap after the warm-up against the end: growth well beyond what the markups explain is a leak.
  if (heap.length >= 4) {
    const first = heap[Math.floor(heap.length / 4)];
    const lastHeap = heap.at(-1);
    const allowed = first.mb * 1.5 + (lastHeap.markups - first.markups) * 0.05;
    if (lastHeap.mb > allowed) fault("memory", `JS heap ${first.mb.toFixed(1)} MB at step ${first.step} grew to ${lastHeap.mb.toFixed(1)} MB at step ${lastHeap.step} (${first.markups} → ${lastHeap.markups} markups)`);
  }
  status = faults.length ? 1 : 0;
} catch (e) {
  fault("run", e?.stack ?? e);
} finally {
  await shutDown(browser, host);
  const byKind = {};
  for (const f of faults) byKind[f.kind] = (byKind[f.kind] ?? 0) + 1;
  console.log(`soak: seed ${seed}, ${step - 1} steps, ${faults.length} faults ${JSON.stringify(byKind)}, log ${logFile}`);
  console.log(`soak: compared ${JSON.stringify(looked)}`);
  if (heap.length) console.log(`soak: heap MB ${heap.map((h) => `${h.step}:${h.mb.toFixed(1)}`).join(" ")}`);
  // The log stays where it was asked for, or in the run's folder when the run found faults.
  rmSync(faults.length && !flag("log", null) ? path.join(tmpDir, "data") : tmpDir, { recursive: true, force: true });
}
process.exit(status);
