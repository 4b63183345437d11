// Moving around a plan set and getting sheets out, in headless Chromium against korvanel-devhost:
//   node e2e/sheets.e2e.mjs <korvanel-devhost> <built front end> <fixture folder> <output folder>
// Welcome screen, page list (thumbnails, inline rename, delete with confirmation, page menu),
// the export dialog writing pages "1-3, 5" checked with pdfinfo and pdftotext, a project delete
// that fails, and a page viewer page.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { checklist, launchChromium, runChecked, shutDown, startDevhost } from "./devhostRun.mjs";
import { settle, sleep, waitFor } from "./pageSteps.mjs";

const [devhostBin, distDir, fixtureDir, outDir] = process.argv.slice(2);
if (!devhostBin || !distDir || !fixtureDir || !outDir) {
  console.error("usage: sheets.e2e.mjs <korvanel-devhost> <dist> <fixtures> <output>");
  process.exit(2);
}
mkdirSync(outDir, { recursive: true });
const tmpDir = mkdtempSync(path.join(os.tmpdir(), "korvanel-sheets-"));
const checks = checklist("e2e sheets");
const { check } = checks;
const store = (page, fn, arg) => page.evaluate(fn, arg);

/** The text of the newest toast that contains `part`, waiting for it. */
async function toastText(page, part) {
  const toast = page.locator("[data-sonner-toast]", { hasText: part }).last();
  await toast.waitFor({ timeout: 30000 });
  return (await toast.textContent()) ?? "";
}

/** Answers the next native save dialog(s) with `answer` (the dev host dismisses every dialog). */
async function answerSaveDialog(page, answer) {
  await page.unroute("**/invoke/plugin%3Adialog%7Csave").catch(() => {});
  await page.route("**/invoke/plugin%3Adialog%7Csave", (route) => route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify(answer) }));
}

function pdfText(file, first) {
  return execFileSync("pdftotext", ["-f", String(first), "-l", String(first), file, "-"], { encoding: "utf8" });
}

let host;
let browser;
await runChecked(checks, async () => {
  host = await startDevhost(devhostBin, distDir, { XDG_DATA_HOME: path.join(tmpDir, "data") }, true);
  browser = await launchChromium();
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(host.url);
  await page.waitForSelector('[data-testid="app-layout"]', { timeout: 60000 });

  // Welcome: an empty store, no project open.
  await page.waitForSelector('[data-testid="welcome-screen"]', { timeout: 30000 });
  const welcome = await page.evaluate(() => ({
    text: document.querySelector('[data-testid="welcome-screen"]').textContent,
    close: !!document.querySelector('[data-testid="welcome-screen"] button[aria-label="Close"]'),
  }));
  await page.screenshot({ path: path.join(outDir, "sheets-welcome.png") });
  check("welcome: no recent projects and no close button without a project", welcome.text.includes("No recent projects") && !welcome.close, JSON.stringify(welcome));

  // A project from the welcome card; its PDF through the store (no file dialog here).
  await page.click('[data-testid="welcome-screen"] button:has-text("New Project")');
  await page.fill('[data-testid="new-project-dialog"] input', "Sheet Job");
  await page.click('[data-testid="new-project-dialog"] button:has-text("Next")');
  await page.click('[data-testid="new-project-dialog"] button:has-text("Skip & Create")');
  await waitFor(page, () => !document.querySelector('[data-testid="new-project-dialog"]') && !document.querySelector('[data-testid="welcome-screen"]'), null, "the project to open");
  const source = path.join(fixtureDir, "many_pages.pdf");
  const added = await store(page, (p) => globalThis.__KORVANEL_STORE__.getState().uploadPdfs([{ path: p, name: "many_pages.pdf" }]), source);
  check("add: the 40-page fixture", added.ok, JSON.stringify(added));
  const pdfId = added.added[0];
  // Text extraction names the pages ("Page N" is their text): let it finish before renaming.
  await waitFor(page, () => globalThis.__KORVANEL_STORE__.getState().currentProject.pdfs[0].ingestionStatus === "completed", null, "text extraction", 30000);

  // A 300-unit square on page 1 at 30 world units a foot: 100 sq ft.
  await store(page, (id) => {
    const s = globalThis.__KORVANEL_STORE__.getState();
    s.setPageScale(`${id}:0`, { pixelsPerFoot: 30, name: "Test", id: "test", category: "custom", displayUnit: "ft" });
    s.addMarkup({ id: "floor", type: "area", pageId: `${id}:0`, paths: [[{ x: 60, y: 60 }, { x: 360, y: 60 }, { x: 360, y: 360 }, { x: 60, y: 360 }]], properties: { name: "Floor", color: "#2563eb", unit: "sq ft", value: 90000 } });
    s.addMarkup({ id: "legend", type: "legend", pageId: `${id}:0`, paths: [[{ x: 380, y: 380 }, { x: 590, y: 380 }, { x: 590, y: 590 }, { x: 380, y: 590 }]], properties: { color: "#000000", backgroundColor: "#ffffff" } });
  }, pdfId);

  // The pages view.
  await store(page, () => globalThis.__KORVANEL_STORE__.getState().setSidebarView("pages"));
  await page.waitForSelector('[data-testid="pages-view"] .kv-page-button');
  const rows = await page.$$eval('[data-testid="pages-view"] .kv-page-item', (r) => r.map((x) => x.id));
  await page.screenshot({ path: path.join(outDir, "sheets-list.png") });
  check("list: forty rows with their element ids", rows.length === 40 && rows[0] === `page-item-${pdfId}:0`, JSON.stringify(rows.slice(0, 2)));
  const marks = await page.evaluate(() => [...document.querySelectorAll('[data-testid="pages-view"] [aria-label="Has takeoffs"], [data-testid="pages-view"] [aria-label="Contains takeoffs"]')].length);
  check("list: takeoff marks on the PDF and on page 1 only", marks === 2, String(marks));

  // Inline rename, trimmed; Escape cancels.
  await page.dblclick(`[id="page-item-${pdfId}:1"] .kv-page-button`);
  await page.fill('[data-testid="pages-view"] input[aria-label="New name"]', "  A-102 Second Floor  ");
  await page.keyboard.press("Enter");
  const nameOf = (i) => store(page, ([id, n]) => globalThis.__KORVANEL_STORE__.getState().currentProject.pageMetadata[`${id}:${n}`]?.name ?? null, [pdfId, i]);
  const thirdBefore = await nameOf(2);
  await page.dblclick(`[id="page-item-${pdfId}:2"] .kv-page-button`);
  await page.fill('[data-testid="pages-view"] input[aria-label="New name"]', "Never");
  await page.keyboard.press("Escape");
  const names = [await nameOf(1), await nameOf(2)];
  check("rename: Enter saves the trimmed name, Escape keeps the old one", names[0] === "A-102 Second Floor" && names[1] === thirdBefore, JSON.stringify([names, thirdBefore]));

  // Delete a page after confirming; Cancel first leaves it.
  const row4 = `[id="page-item-${pdfId}:3"]`;
  await page.hover(row4);
  await page.click(`${row4} button[aria-label="Delete page"]`);
  const question = await page.textContent('[data-testid="confirm-delete"]');
  await page.click('[data-testid="confirm-delete"] button:has-text("Cancel")');
  const stillThere = !!(await page.$(row4));
  await page.hover(row4);
  await page.click(`${row4} button[aria-label="Delete page"]`);
  await page.click('[data-testid="confirm-delete"] button:has-text("Delete Page")');
  const deletedToast = await toastText(page, "Deleted");
  const gone = !(await page.$(row4));
  check("delete page: asks, Cancel keeps it, Delete Page removes it", question.includes("Delete Page?") && question.includes('This will remove "Page 4" from the list.') && stillThere && gone && deletedToast.includes('Deleted "Page 4" successfully'), `${question} ${stillThere} ${gone} ${deletedToast}`);

  // The page menu: right-click another page; the current page stays.
  const currentBefore = await store(page, () => globalThis.__KORVANEL_STORE__.getState().currentPageId);
  await page.click(`[id="page-item-${pdfId}:5"]`, { button: "right" });
  await page.waitForSelector('[data-testid="context-menu"]');
  const items = await page.$$eval('[data-testid="context-menu"] [role="menuitem"]', (b) => b.map((x) => x.textContent));
  await page.click('[data-testid="context-menu"] button:has-text("Open in New Window")');
  const windowToast = await toastText(page, "Failed to open new window");
  const currentAfter = await store(page, () => globalThis.__KORVANEL_STORE__.getState().currentPageId);
  check("page menu: one item, the current page unchanged, a failed window told", items.join() === "Open in New Window" && currentAfter === currentBefore && windowToast.length > 0, `${items} ${currentBefore} ${currentAfter}`);
  await page.click(`[id="page-item-${pdfId}:6"]`, { button: "right" });
  await page.waitForSelector('[data-testid="context-menu"]');
  await page.mouse.click(900, 500);
  await waitFor(page, () => !document.querySelector('[data-testid="context-menu"]'), null, "the menu to close on an outside click");

  // Thumbnails: the first cards load their images, cards far down do not until scrolled to.
  await page.click('[data-testid="sidebar"] button[aria-label="Thumbnail view"]');
  await waitFor(page, (id) => {
    const img = document.querySelector(`[data-testid="page-thumb-${id}:0"] img`);
    return img && img.complete && img.naturalWidth > 0;
  }, pdfId, "the first thumbnail");
  const lazy = await page.evaluate((id) => ({
    first: document.querySelector(`[data-testid="page-thumb-${id}:0"] img`).naturalWidth,
    last: !!document.querySelector(`[data-testid="page-thumb-${id}:39"] img`),
    cards: document.querySelectorAll('[data-testid^="page-thumb-"]').length,
    deleted: !!document.querySelector(`[data-testid="page-thumb-${id}:3"]`),
  }), pdfId);
  await page.screenshot({ path: path.join(outDir, "sheets-thumbnails.png") });
  check("thumbnails: 39 cards, the deleted page left out, images only near the view", lazy.first > 0 && !lazy.last && lazy.cards === 39 && !lazy.deleted, JSON.stringify(lazy));
  await page.click('[data-testid="sidebar"] button[aria-label="List view"]');

  // Export pages "1-3, 5" with labels and legend switches on.
  const out = path.join(tmpDir, "sheets-export.pdf");
  await answerSaveDialog(page, out);
  await store(page, (id) => globalThis.__KORVANEL_STORE__.getState().setCurrentPageId(`${id}:0`), pdfId);
  await store(page, () => globalThis.__KORVANEL_STORE__.getState().openExportDialog());
  await page.waitForSelector('[data-testid="export-dialog"]');
  await page.click('[data-testid="export-dialog"] label:has-text("Custom Range") input[type="radio"]');
  await page.fill('[data-testid="export-dialog"] input[aria-label="Page range"]', "1-3, 5");
  await page.screenshot({ path: path.join(outDir, "sheets-export-dialog.png") });
  await page.click('[data-testid="export-dialog"] button:has-text("Export")');
  const exported = await toastText(page, "Export");
  const info = existsSync(out) ? execFileSync("pdfinfo", [out], { encoding: "utf8" }) : "";
  const pages = Number(/Pages:\s+(\d+)/.exec(info)?.[1]);
  const first = existsSync(out) ? pdfText(out, 1) : "";
  const fourth = existsSync(out) ? pdfText(out, 4) : "";
  check("export: 4 pages written", exported.includes("Export successful!") && pages === 4, `${exported} ${info}`);
  check("export: page 1 carries the area label and the legend's row, page 4 is source page 5", first.includes("Page 1") && first.includes("100 sq ft") && first.includes("Floor") && fourth.includes("Page 5"), `${JSON.stringify(first)} ${JSON.stringify(fourth)}`);
  const dialogClosed = !(await page.$('[data-testid="export-dialog"]'));
  check("export: the dialog closes on success", dialogClosed);

  // An empty range and the source itself as output: nothing written.
  const empty = path.join(tmpDir, "empty.pdf");
  await answerSaveDialog(page, empty);
  await store(page, () => globalThis.__KORVANEL_STORE__.getState().openExportDialog());
  await page.waitForSelector('[data-testid="export-dialog"]');
  const kept = await page.inputValue('[data-testid="export-dialog"] input[aria-label="Page range"]');
  await page.fill('[data-testid="export-dialog"] input[aria-label="Page range"]', "5-3");
  await page.click('[data-testid="export-dialog"] button:has-text("Export")');
  const emptyToast = await toastText(page, "No valid pages");
  check("export: the range is kept between openings; '5-3' fails and writes nothing", kept === "1-3, 5" && emptyToast.includes("Export failed: No valid pages in the range") && !existsSync(empty), `${kept} ${emptyToast}`);
  await answerSaveDialog(page, path.join(path.dirname(source), ".", "many_pages.pdf"));
  await page.fill('[data-testid="export-dialog"] input[aria-label="Page range"]', "1");
  await page.click('[data-testid="export-dialog"] button:has-text("Export")');
  const refusedToast = await toastText(page, "source PDF");
  check("export: an output that is the source PDF is refused", refusedToast.includes("Export failed: The output file is the source PDF"), refusedToast);
  // Legend off: the label stays, the legend's rows go.
  const noLegend = path.join(tmpDir, "no-legend.pdf");
  await answerSaveDialog(page, noLegend);
  await page.click('[data-testid="export-dialog"] button[aria-label="Overlay Legend"]');
  await page.click('[data-testid="export-dialog"] button:has-text("Export")');
  await waitFor(page, () => !document.querySelector('[data-testid="export-dialog"]'), null, "the dialog to close after the export");
  await settle(() => existsSync(noLegend), Boolean);
  const bare = existsSync(noLegend) ? pdfText(noLegend, 1) : "";
  check("export: Overlay Legend off writes the label without the legend", bare.includes("100 sq ft") && !bare.includes("Floor"), JSON.stringify(bare));

  // The page viewer: a page of the stored project, read-only, titled by its page name.
  // Written now rather than after the store's delay, which a loaded machine stretches.
  await page.evaluate(() => globalThis.__KORVANEL_PERSISTENCE__.flush());
  const projectId = await store(page, () => globalThis.__KORVANEL_STORE__.getState().currentProject.id);
  const viewer = await context.newPage();
  const viewerUrl = (q) => `${host.origin}/?mode=viewer&${q}#kvkey=${host.key}`;
  await viewer.goto(viewerUrl(new URLSearchParams({ projectId, pageId: `${pdfId}:1` }).toString()));
  await viewer.waitForSelector('[data-testid="page-viewer"]', { timeout: 30000 });
  await waitFor(viewer, () => globalThis.__KORVANEL_PAGE_CANVAS__?.shownPage() === globalThis.__KORVANEL_STORE__.getState().currentPageId, null, "the viewer's page");
  // Read-only: a tool key picks nothing, and a click with a tool set by hand draws nothing.
  await viewer.keyboard.press("5");
  const keyTool = await store(viewer, () => globalThis.__KORVANEL_STORE__.getState().activeTool);
  await store(viewer, () => globalThis.__KORVANEL_STORE__.setState({ activeTool: "count" }));
  const box = await viewer.locator('[data-testid="page-surface"]').boundingBox();
  await viewer.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await sleep(200);
  const viewerState = await store(viewer, () => ({ title: document.title, markups: Object.values(globalThis.__KORVANEL_STORE__.getState().currentProject.markups).flat().length }));
  await viewer.screenshot({ path: path.join(outDir, "sheets-viewer.png") });
  check("viewer: the page titled by page and project, on a canvas no tool draws on", viewerState.title === "A-102 Second Floor - Sheet Job" && keyTool === "select" && viewerState.markups === 2, JSON.stringify({ ...viewerState, keyTool }));
  for (const [query, message] of [
    [`projectId=${projectId}`, "Missing parameters"],
    [`projectId=..%2Fsettings&pageId=${pdfId}:1`, "Error loading viewer"],
    [`projectId=${projectId}&pageId=${pdfId}:99`, "Error loading viewer"],
    [`projectId=00000000-0000-4000-8000-000000000000&pageId=${pdfId}:1`, "Failed to load project"],
  ]) {
    await viewer.goto(viewerUrl(query));
    const text = await toastText(viewer, message);
    const loading = !!(await viewer.$('[data-testid="page-viewer-loading"]'));
    check(`viewer: ${query.slice(0, 40)} stays loading with "${message}"`, text.includes(message) && loading, text);
  }
  await viewer.close();

  // The project list: a delete the store cannot do is told, and the project stays listed.
  await store(page, () => globalThis.__KORVANEL_STORE__.getState().setSidebarView("projects"));
  await page.waitForSelector('[data-testid="project-list"] .kv-project-row');
  await page.route("**/invoke/plugin%3Afs%7Cremove", (route) => route.fulfill({ status: 500, contentType: "application/json", body: JSON.stringify("permission denied") }));
  await page.hover('[data-testid="project-list"] .kv-project-row');
  await page.click('[data-testid="project-list"] button[aria-label="Delete project"]');
  const askText = await page.textContent('[data-testid="delete-project-dialog"]');
  await page.click('[data-testid="delete-project-dialog"] button:has-text("Delete")');
  const failedDelete = await toastText(page, "Failed to delete project");
  const listed = await page.$$eval('[data-testid="project-list"] .kv-project-row', (r) => r.length);
  check("project delete: asks, then a failure shows its toast and the row stays", askText.includes('Are you sure you want to delete "Sheet Job"?') && failedDelete.includes("permission denied") && listed === 1, `${askText} ${failedDelete} ${listed}`);
  await page.unroute("**/invoke/plugin%3Afs%7Cremove");
  await page.hover('[data-testid="project-list"] .kv-project-row');
  await page.click('[data-testid="project-list"] button[aria-label="Delete project"]');
  await page.click('[data-testid="delete-project-dialog"] button:has-text("Delete")');
  const deleted = await toastText(page, 'Project "Sheet Job" deleted');
  await page.waitForSelector('[data-testid="welcome-screen"]', { timeout: 30000 });
  check("project delete: deleting the open project closes it and shows the welcome screen", deleted.length > 0);
  check("no page errors", errors.length === 0, errors.join(" | "));
}, async () => {
  await shutDown(browser, host);
  rmSync(tmpDir, { recursive: true, force: true });
});
