// The estimates road in the real window: WebKitWebDriver drives `korvanel --automation` (run it
// under xvfb-run). A project with priced counts shows its total in the estimates view, "Export to
// CSV" writes the BOM, and the wizard writes Estimate-EST-5.pdf, read back with pdftotext. The
// native save dialogs are answered in the page with a path in the test's folder.
//   node e2e/estimates_window.e2e.mjs <korvanel> <fixture folder>
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { checklist } from "./devhostRun.mjs";
import { settle } from "./pageSteps.mjs";
import { ANSWER_DIALOGS, openAppSession, startDriver } from "./webdriver.mjs";

const [binary, fixtureDir] = process.argv.slice(2);
if (!binary || !fixtureDir) {
  console.error("usage: estimates_window.e2e.mjs <korvanel> <fixtures>");
  process.exit(2);
}
const tmpDir = mkdtempSync(path.join(os.tmpdir(), "kv-estimates-window-"));
const outDir = path.join(tmpDir, "out");
mkdirSync(outDir);
const checks = checklist("e2e estimates window");
const { check } = checks;

// Steps in the page: the store for the project, the DOM for the view and the wizard.
const ROAD = `const done = arguments[arguments.length - 1];
  const [pdf, out] = arguments;
  (async () => {
    const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
    const until = async (fn, what) => {
      for (const end = Date.now() + 60000; Date.now() < end; ) { const v = fn(); if (v) return v; await sleep(50); }
      throw new Error("timed out waiting for " + what);
    };
    const button = (text) => [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === text);
    const heading = (text) => [...document.querySelectorAll('[data-testid="estimate-wizard"] h2')].some((h) => h.textContent === text);
    const fill = (label, value) => {
      const el = document.querySelector('[aria-label="' + label + '"]');
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(el, value);
      el.dispatchEvent(new Event("input", { bubbles: true }));
    };
    ${ANSWER_DIALOGS}
    globalThis.__E2E_DIALOG__ = (c, a) => (c === "plugin:dialog|save" ? out + "/" + a.defaultPath : undefined);
    const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().createProject("Window Job");
    const added = await s().uploadPdfs([{ path: pdf, name: "letter.pdf" }]);
    if (!added.ok) throw new Error(JSON.stringify(added));
    await until(() => s().currentPageId, "a page");
    s().addMarkup({ id: "w1", type: "count", pageId: s().currentPageId, paths: [[{ x: 5, y: 5 }]], properties: { name: "Outlets", count: 8, unitCost: 12.5, group: "Electrical" } });
    s().addMarkup({ id: "w2", type: "count", pageId: s().currentPageId, paths: [[{ x: 9, y: 9 }]], properties: { name: "Sinks", count: 2, unitCost: 210, group: "Plumbing" } });
    s().setSidebarView("estimates");
    const summary = (await until(() => document.querySelector('[data-testid="estimates-summary"]'), "the estimates view")).textContent;
    button("Export to CSV").click();
    await sleep(500);
    button("Prepare Estimate/Quote").click();
    await until(() => heading("Business Info"), "Business Info");
    fill("Company Name", "Window Builders");
    await sleep(50);
    button("Continue").click();
    await until(() => heading("Job Details"), "Job Details");
    fill("Estimate #", "EST-5");
    fill("Client Name", "Sam Client");
    await sleep(50);
    button("Continue").click();
    await until(() => heading("Export Estimate"), "Export Estimate");
    [...document.querySelectorAll("button")].find((b) => b.textContent.includes("Export Professional PDF")).click();
    await until(() => !document.querySelector('[data-testid="estimate-wizard"]'), "the wizard to close");
    return { summary };
  })().then(done, (e) => done({ failed: String(e && e.stack || e) }));`;

let driver;
let session;
try {
  const started = await startDriver({ ...process.env, XDG_DATA_HOME: path.join(tmpDir, "data") });
  driver = started.driver;
  session = await openAppSession(started.base, binary);
  check("the window shows the layout", session.ready);
  const road = await session.run(ROAD, [path.join(fixtureDir, "letter.pdf"), outDir]);
  check("the road ran", !road.failed, road.failed);
  check("estimates view: the grand total", road.summary === "Window Job • 2 items • Grand Total: $520.00", road.summary);
  const csvPath = path.join(outDir, "Window Job_Estimates.csv");
  const csv = await settle(() => (existsSync(csvPath) ? readFileSync(csvPath) : Buffer.alloc(0)), (bytes) => bytes.includes("Total\n"));
  check("CSV starts with EF BB BF and the header line", csv.subarray(0, 3).toString("hex") === "efbbbf" && csv.subarray(3).toString("utf8").startsWith("Group,Name,Quantity,Unit,Unit Price,Total\n"), csv.subarray(0, 60).toString("utf8"));
  const pdfPath = path.join(outDir, "Estimate-EST-5.pdf");
  const text = existsSync(pdfPath) ? execFileSync("pdftotext", [pdfPath, "-"], { encoding: "utf8" }).toLowerCase() : "";
  const missing = ["Window Builders", "Sam Client", "EST-5", "Electrical", "Plumbing", "520.00"].filter((t) => !text.includes(t.toLowerCase()));
  check("Estimate-EST-5.pdf shows company, job, groups and grand total", existsSync(pdfPath) && missing.length === 0, `missing ${missing.join(", ")}`);
} catch (e) {
  check("run", false, e?.stack ?? String(e));
} finally {
  await session?.end();
  driver?.kill("SIGTERM");
  rmSync(tmpDir, { recursive: true, force: true });
}
process.exit(checks.finish());
