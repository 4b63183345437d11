// Nothing lost, nothing silent, in headless Chromium against korvanel-devhost:
//   node e2e/keep_work.e2e.mjs <korvanel-devhost> <built front end> <fixture folder>
// A project file written at creation and opened again after drawing (and a restart) never
// replaces the newer in-app copy; damaged and text-only project files and an unwritable save
// target show their error; a stored project whose PDF is gone says so instead of loading for ever.
import { copyFileSync, mkdtempSync, rmSync, statSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { checklist, launchChromium, runChecked, shutDown, startDevhost } from "./devhostRun.mjs";
import { settle } from "./pageSteps.mjs";

const [devhostBin, distDir, fixtureDir] = process.argv.slice(2);
if (!devhostBin || !distDir || !fixtureDir) {
  console.error("usage: keep_work.e2e.mjs <korvanel-devhost> <dist> <fixtures>");
  process.exit(2);
}
const tmpDir = mkdtempSync(path.join(os.tmpdir(), "korvanel-keep-work-"));
const checks = checklist("e2e keep work");
const { check } = checks;

/** Writes what the in-app store has queued now (a reload is no close: nothing flushes it). */
async function storeWritten(page) {
  await page.evaluate(() => globalThis.__KORVANEL_PERSISTENCE__.flush());
}

async function restart(page) {
  await page.reload();
  await page.waitForSelector('[data-testid="app-layout"]', { timeout: 20000 });
}

const toastTexts = (page) => page.$$eval("[data-sonner-toast]", (ts) => ts.map((t) => t.textContent));

/** Waits for one more toast holding the text than there were at `mark` (see toastMark). */
async function toastWith(page, text, mark = 0) {
  try {
    await page.waitForFunction(
      ([t, n]) => [...document.querySelectorAll("[data-sonner-toast]")].filter((e) => e.textContent.includes(t)).length > n,
      [text, mark],
      { timeout: 8000, polling: 50 },
    );
    return true;
  } catch {
    return false;
  }
}

const toastMark = (page, text) => page.$$eval("[data-sonner-toast]", (ts, t) => ts.filter((e) => e.textContent.includes(t)).length, text);

const markupCount = (markups) => Object.values(markups ?? {}).flat().reduce((n, m) => n + (m.type === "count" ? m.paths.flat().length : 1), 0);

let host;
let browser;
await runChecked(checks, async () => {
  host = await startDevhost(devhostBin, distDir, { XDG_DATA_HOME: path.join(tmpDir, "data") }, true);
  browser = await launchChromium();
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.goto(host.url);
  await page.waitForSelector('[data-testid="app-layout"]', { timeout: 20000 });

  // A project whose file is written at creation, then an area and five counts drawn.
  const pdf = path.join(tmpDir, "plans.pdf");
  copyFileSync(path.join(fixtureDir, "letter.pdf"), pdf);
  const kvn = path.join(tmpDir, "clinic.kvn");
  const made = await page.evaluate(async ([pdfPath, file]) => {
    const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().createProject("Clinic");
    await s().uploadPdfs([{ path: pdfPath, name: "plans.pdf" }]);
    globalThis.__KORVANEL_STORE__.setState({ projectFilePath: file });
    const saved = await s().saveProjectToFile();
    const pageId = s().currentPageId;
    s().setPageScale(pageId, { id: "arch-1-4", name: `1/4" = 1'0"`, category: "architectural", pixelsPerFoot: 54, displayUnit: "ft" });
    s().addMarkup({ id: crypto.randomUUID(), type: "area", pageId, paths: [[{ x: 100, y: 100 }, { x: 640, y: 100 }, { x: 640, y: 640 }, { x: 100, y: 640 }]], properties: { name: "Slab" } });
    s().addMarkup({ id: crypto.randomUUID(), type: "count", pageId, paths: [[1, 2, 3, 4, 5].map((i) => ({ x: 100 * i, y: 900 }))], properties: { name: "Outlets", count: 5 } });
    return { saved, id: s().currentProject.id, markups: s().currentProject.markups };
  }, [pdf, kvn]);
  check("a project file written at creation, then an area and five counts", made.saved && markupCount(made.markups) === 6, JSON.stringify(made).slice(0, 200));
  await storeWritten(page);
  const fileBefore = statSync(kvn).mtimeMs;

  // Start again and open the older project file: the newer in-app copy stays, and the user is told.
  await restart(page);
  const opened = await page.evaluate(async (file) => {
    const s = () => globalThis.__KORVANEL_STORE__.getState();
    await s().openProjectByPath(file);
    return { id: s().currentProject?.id, markups: s().currentProject?.markups, path: s().projectFilePath };
  }, kvn);
  check("reopen: the older file does not replace the newer copy: every markup is there", opened.id === made.id && markupCount(opened.markups) === 6 && opened.path === kvn, JSON.stringify(opened).slice(0, 200));
  check("reopen: the user is told the newer copy was kept", await toastWith(page, `Kept the newer copy of "Clinic"`), JSON.stringify(await toastTexts(page)));
  await storeWritten(page);
  const stored = await page.evaluate((id) => globalThis.__KORVANEL_PERSISTENCE__.loadProject(id), made.id);
  check("reopen: the in-app store still holds the markups", markupCount(stored?.markups) === 6, JSON.stringify(stored?.markups ?? null).slice(0, 200));
  check("reopen: the project file itself is left as it was", statSync(kvn).mtimeMs === fileBefore);
  const unsaved = await page.evaluate(() => {
    const p = globalThis.__KORVANEL_STORE__.getState().currentProject;
    return p.updatedAt !== p.fileUpdatedAt;
  });
  check("reopen: the kept copy counts as not yet saved to its file", unsaved);

  // Damaged and text-only project files, and a save nobody can write: each shows its error.
  const damaged = path.join(tmpDir, "damaged.kvn");
  writeFileSync(damaged, Buffer.concat([Buffer.from("PK\x03\x04"), Buffer.alloc(200, 7)]));
  const textOnly = path.join(tmpDir, "notes.kvn");
  writeFileSync(textOnly, "Call the client about the slab on Monday.\n");
  for (const [label, file] of [["a damaged project file", damaged], ["a text-only project file", textOnly]]) {
    const mark = await toastMark(page, "Failed to open project file");
    const still = await page.evaluate(async (f) => {
      const s = () => globalThis.__KORVANEL_STORE__.getState();
      await s().openProjectByPath(f);
      return { id: s().currentProject?.id, loading: s().isLoadingProject };
    }, file);
    check(`open ${label}: "Failed to open project file" and the open project stays`, (await toastWith(page, "Failed to open project file", mark)) && still.id === made.id && !still.loading, JSON.stringify(still));
    }
  // A folder path through a plain file cannot be written by anyone, root included.
  const unwritable = path.join(damaged, "clinic.kvn");
  const wrote = await page.evaluate(async (f) => {
    globalThis.__KORVANEL_STORE__.setState({ projectFilePath: f });
    return globalThis.__KORVANEL_STORE__.getState().saveProjectToFile();
  }, unwritable);
  check(`save to a path that cannot be written: "Failed to save project"`, !wrote && (await toastWith(page, "Failed to save project")), JSON.stringify(await toastTexts(page)));

  // A stored project whose PDF has gone: the page says it failed and the canvas stops loading.
  const gone = await page.evaluate(async (missing) => {
    const p = globalThis.__KORVANEL_STORE__.getState().currentProject;
    const id = crypto.randomUUID();
    const pdfId = crypto.randomUUID();
    const pdfs = [{ ...p.pdfs[0], id: pdfId, path: missing, url: `korvanel://localhost/page/${pdfId}` }];
    globalThis.__KORVANEL_PERSISTENCE__.queueSave({ ...p, id, name: "Moved plans", pdfs, markups: {}, pageMetadata: {}, projectFilePath: undefined });
    await globalThis.__KORVANEL_PERSISTENCE__.flush();
    return id;
  }, path.join(tmpDir, "moved-away.pdf"));
  await restart(page);
  await page.evaluate((id) => globalThis.__KORVANEL_STORE__.getState().loadProject(id), gone);
  const failedShown = await toastWith(page, "Failed to load PDF page");
  const loading = await settle(() => page.$eval('[data-testid="page-canvas"]', (c) => c.dataset.loading), (flag) => flag === "0");
  check(`missing PDF: "Failed to load PDF page" and no endless loading`, failedShown && loading === "0", `${failedShown} ${loading} ${JSON.stringify(await toastTexts(page))}`);
  const listed = await page.$$eval('[data-testid="pages-view"] .kv-page-button', (b) => b.map((x) => x.textContent));
  check("missing PDF: its pages are still listed", listed.length === 5, JSON.stringify(listed));
  check("the in-app store's copy of the first project was never lost", markupCount((await page.evaluate((id) => globalThis.__KORVANEL_PERSISTENCE__.loadProject(id), made.id))?.markups) === 6);
}, async () => {
  await shutDown(browser, host);
  rmSync(tmpDir, { recursive: true, force: true });
});
