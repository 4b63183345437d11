// The session ending under the real window (run it under xvfb-run): SIGTERM, and then SIGHUP on
// the next launch, reach the shell a moment after the last markup was drawn with real X input,
// well inside the in-app store's one-second wait. The shell still goes on its own, and the store
// holds that markup, and a name typed but not confirmed: the next launch offers the project in
// Recent Projects, and a real click on it brings back every markup, its geometry, the page names
// and the page's scale. Last, SIGTERM while Save As writes a project of a 512 MB PDF (a write
// of seconds): the window closes once the file is written, which then holds the project whole.
//   node e2e/session_end_window.e2e.mjs <korvanel> <fixture folder>
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { checklist, runChecked } from "./devhostRun.mjs";
import { writeLargePdf } from "./largePdf.mjs";
import { ANSWER_DIALOGS, clickTaken, keysTaken, openAppSession, screenPlace, showPageQuarter, startDriver, until, xdotool } from "./webdriver.mjs";

const [binary, fixtureDir] = process.argv.slice(2);
if (!binary || !fixtureDir) {
  console.error("usage: session_end_window.e2e.mjs <korvanel> <fixtures>");
  process.exit(2);
}
const checks = checklist("e2e session end");
const { check } = checks;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const work = mkdtempSync(path.join(os.tmpdir(), "kv-session-end-"));
const QUARTER_INCH = { id: "arch-1-4", name: "quarter inch", category: "architectural", pixelsPerFoot: 54, displayUnit: "ft" };

/** The application process the driver started for the session. */
function appPid(driver) {
  const line = execFileSync("ps", ["--ppid", String(driver.pid), "-o", "pid=,comm="], { encoding: "utf8" })
    .split("\n")
    .find((l) => / korvanel$/.test(l.trim()) || l.trim().endsWith("korvanel"));
  if (!line) throw new Error("no korvanel process under the driver");
  return Number(line.trim().split(/\s+/)[0]);
}

/** Sends `signal` and waits for the process to end of itself; answers whether it did. */
async function endWith(pid, signal) {
  process.kill(pid, signal);
  for (let i = 0; i < 300; i++) {
    try {
      process.kill(pid, 0);
    } catch {
      return true;
    }
    await sleep(100);
  }
  return false;
}

/** How many points the count markups of a page's list hold (as page script text, and here). */
const COUNT_POINTS = `(list) => (list ?? []).filter((m) => m.type === "count").flatMap((m) => m.paths.flat()).length`;
const countPoints = eval(COUNT_POINTS);

/** The project as the in-app store holds it on disk. */
function stored(projectId) {
  const file = path.join(work, "data", "com.korvanel.app", "projects", `${projectId}.json`);
  return existsSync(file) ? JSON.parse(readFileSync(file, "utf8")) : null;
}

let driver;
await runChecked(checks, async () => {
  let base;
  ({ driver, base } = await startDriver({ ...process.env, XDG_DATA_HOME: path.join(work, "data") }));

  // First launch: a project with a four-page letter set, the first page at a quarter inch and renamed.
  let app = await openAppSession(base, binary);
  check("the window shows the layout", app.ready);
  const made = await app.script(
    `const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().createProject("Session End");
    await s().uploadPdfs([{ path: arguments[0], name: "letter.pdf" }]);
    const pageId = s().currentProject.pdfs[0].id + ":0";
    s().renamePage(pageId, "A-101 Ground Floor");
    return { projectId: s().currentProject.id, pageId };`,
    path.join(fixtureDir, "letter.pdf"),
  );
  const { projectId, pageId } = made;
  check("setup: a project with a PDF", typeof pageId === "string", JSON.stringify(made));

  // An area drawn with real clicks, then a count placed with one, and SIGTERM as soon as the page
  // has taken the count's click.
  let at = await showPageQuarter(app, pageId, QUARTER_INCH);
  xdotool("mousemove", "--sync", ...at(100, 100));
  await keysTaken(app.sync, "1");
  for (const [x, y] of [[400, 400], [1200, 400], [1200, 1200]]) await clickTaken(app.sync, at(x, y), `corner ${x},${y}`);
  await clickTaken(app.sync, at(400, 1200), "the last corner, twice", { repeat: 2 });
  await until(app, `return (globalThis.__KORVANEL_STORE__.getState().currentProject.markups[arguments[0]] ?? []).length === 1`, "the area", [pageId]);
  await keysTaken(app.sync, "4");
  const pid = appPid(driver);
  await clickTaken(app.sync, at(1500, 300), "the first count");
  const ended = await endWith(pid, "SIGTERM");
  await app.end();
  check("SIGTERM: the shell ends of itself", ended);
  const kept = stored(projectId)?.markups?.[pageId] ?? [];
  check(
    "SIGTERM: the store holds the area and the count placed just before",
    JSON.stringify(kept.map((m) => m.type)) === JSON.stringify(["area", "count"]) &&
      JSON.stringify(kept[0].paths) === JSON.stringify([[{ x: 400, y: 400 }, { x: 1200, y: 400 }, { x: 1200, y: 1200 }, { x: 400, y: 1200 }]]),
    JSON.stringify(kept).slice(0, 400),
  );

  // Second launch: Recent Projects offers the project; a real click opens it as it was.
  app = await openAppSession(base, binary);
  check("relaunch: the window shows the layout", app.ready);
  await clickTaken(app.sync, await screenPlace(app, ".kv-welcome-project .kv-ellipsis", "Session End"), "the recent project");
  await until(app, `return globalThis.__KORVANEL_STORE__.getState().currentProject?.id === arguments[0]`, "the project to open", [projectId]);
  const reopened = await app.script(
    `const p = globalThis.__KORVANEL_STORE__.getState().currentProject; return { markups: p.markups[arguments[0]] ?? [], meta: p.pageMetadata[arguments[0]] };`,
    pageId,
  );
  check(
    "relaunch: both markups, the page name and the page's scale are back",
    reopened.markups.length === 2 &&
      JSON.stringify(reopened.markups.map((m) => [m.id, m.paths])) === JSON.stringify(kept.map((m) => [m.id, m.paths])) &&
      reopened.meta?.name === "A-101 Ground Floor" &&
      reopened.meta?.scale?.pixelsPerFoot === 54,
    JSON.stringify(reopened),
  );

  // The help guide a project opens with goes with a real Escape.
  await until(app, `return !!document.querySelector('[data-testid="help-guide"]')`, "the help guide");
  await keysTaken(app.sync, "Escape");
  await until(app, `return !document.querySelector('[data-testid="help-guide"]')`, "the help guide to close");

  // A second count; the area's name typed in its field, not confirmed (the field keeps the
  // focus), and SIGHUP (the terminal closed) as soon as the page has the text.
  at = await showPageQuarter(app, pageId, QUARTER_INCH);
  xdotool("mousemove", "--sync", ...at(100, 100));
  await keysTaken(app.sync, "4");
  await clickTaken(app.sync, at(1500, 900), "the second count");
  // The click may add a point to the count placed before or begin a new one.
  await until(app, `return (${COUNT_POINTS})(globalThis.__KORVANEL_STORE__.getState().currentProject.markups[arguments[0]]) === 2`, "the second count", [pageId]);
  await app.script(`const s = globalThis.__KORVANEL_STORE__.getState(); s.setActiveTool("select"); s.setSelectedMarkupIds([arguments[0]]); s.setSidebarView("properties"); return true;`, kept[0].id);
  const nameField = '[data-testid="properties-panel"] input[aria-label="Name"]';
  await clickTaken(app.sync, await screenPlace(app, nameField), "the Name field");
  await until(app, `return document.activeElement?.matches(arguments[0])`, "the Name field to take the keys", [nameField], 5000).catch(async (e) => {
    throw new Error(`${e.message}: ${JSON.stringify(await app.sync(`const a = document.activeElement; return { tag: a?.tagName, label: a?.getAttribute("aria-label"), fields: [...document.querySelectorAll(arguments[0])].map((f) => JSON.stringify(f.getBoundingClientRect())) };`, [nameField]))}`);
  });
  xdotool("key", "ctrl+a");
  xdotool("type", "--delay", 40, "Slab on grade");
  await until(app, `return document.activeElement?.value === "Slab on grade"`, "the typed name");
  const hungUp = await endWith(appPid(driver), "SIGHUP");
  await app.end();
  check("SIGHUP: the shell ends of itself", hungUp);
  const afterHup = stored(projectId)?.markups?.[pageId] ?? [];
  check(
    "SIGHUP: the store holds the area, both counts and the name typed just before",
    afterHup[0]?.type === "area" && countPoints(afterHup) === 2 && afterHup[0].properties.name === "Slab on grade",
    JSON.stringify(afterHup).slice(0, 400),
  );

  // Third launch: a project of a large PDF saved with Save As from the keyboard, and SIGTERM while
  // the file is being written.
  const large = path.join(work, "large.pdf");
  writeLargePdf(large, 512 << 20);
  app = await openAppSession(base, binary);
  check("third launch: the window shows the layout", app.ready);
  const target = path.join(work, "Large Job.kvn");
  const big = await app.script(
    `${ANSWER_DIALOGS}
    const target = arguments[1];
    globalThis.__E2E_DIALOG__ = (c) => (c === "plugin:dialog|save" ? target : undefined);
    const s = () => globalThis.__KORVANEL_STORE__.getState();
    // The help guide would take the keys.
    s().setShowHelpGuideOnStartup(false);
    s().createProject("Large Job");
    await s().uploadPdfs([{ path: arguments[0], name: "large.pdf" }]);
    const pageId = s().currentProject.pdfs[0].id + ":0";
    s().renamePage(pageId, "Saved while ending");
    document.activeElement?.blur();
    return { projectId: s().currentProject.id, pageId };`,
    large,
    target,
  );
  check("setup: a project with the large PDF", typeof big.pageId === "string", JSON.stringify(big));
  const savePid = appPid(driver);
  await keysTaken(app.sync, "ctrl+shift+s");
  await until(app, `return globalThis.__KORVANEL_STORE__.getState().isSaving`, "the save to begin");
  // The write is under way once its private temporary is in the folder.
  for (let i = 0; i < 250 && !readdirSync(work).some((f) => f.startsWith("Large Job.kvn.kvtmp-")); i++) await sleep(20);
  const writing = readdirSync(work).some((f) => f.startsWith("Large Job.kvn.kvtmp-"));
  const signalled = Date.now();
  const endedSaving = await endWith(savePid, "SIGTERM");
  const took = Date.now() - signalled;
  await app.end();
  check("SIGTERM while saving: the signal came while the file was being written", writing);
  check("SIGTERM while saving: the shell ends of itself within the grace", endedSaving && took < 10000, `${took} ms`);
  const listed = existsSync(target) ? execFileSync("unzip", ["-Z1", target], { encoding: "utf8" }).split("\n").filter(Boolean) : [];
  const inFile = listed.includes("project.json") ? JSON.parse(execFileSync("unzip", ["-p", target, "project.json"], { encoding: "utf8", maxBuffer: 1 << 26 })) : null;
  check(
    "SIGTERM while saving: the save ends, and its file holds the project and its PDF",
    inFile?.project?.id === big.projectId && inFile.project.pageMetadata?.[big.pageId]?.name === "Saved while ending" && listed.some((f) => f.endsWith(".pdf")),
    JSON.stringify({ listed, project: inFile?.project?.name }),
  );
  check("SIGTERM while saving: the in-app store knows the project is in that file", stored(big.projectId)?.projectFilePath === target, JSON.stringify(stored(big.projectId)?.projectFilePath));
}, async () => {
  driver?.kill("SIGTERM");
  rmSync(work, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
});
