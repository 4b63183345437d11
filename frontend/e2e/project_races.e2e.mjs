// Projects opened and saved while other work is under way, in headless Chromium against
// korvanel-devhost:
//   node e2e/project_races.e2e.mjs <korvanel-devhost> <built front end> <fixture folder>
// A large project still loading when a small one is opened: the small one stays current. A plan
// saved anew into the project file and the project opened again: the page shows the new plan,
// not images cached for the old one. The project's PDF files gone while it is open: saving over
// its file keeps them in it.
import { copyFileSync, existsSync, mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { checklist, runChecked, shutDown, startOnMainPage } from "./devhostRun.mjs";
import { writeLargePdf } from "./largePdf.mjs";
import { openProjectFile } from "./pageSteps.mjs";

const [devhostBin, distDir, fixtureDir] = process.argv.slice(2);
if (!devhostBin || !distDir || !fixtureDir) {
  console.error("usage: project_races.e2e.mjs <korvanel-devhost> <dist> <fixtures>");
  process.exit(2);
}
const tmpDir = mkdtempSync(path.join(os.tmpdir(), "korvanel-project-races-"));
const checks = checklist("e2e project races");
const { check } = checks;

/** The natural size of page 0's thumbnail in the pages view, once it has loaded. */
const thumbnail = (page, pdfId) =>
  page.evaluate(async (id) => {
    globalThis.__KORVANEL_STORE__.getState().setPageViewMode("thumbnail");
    for (let i = 0; i < 200; i++) {
      const img = document.querySelector(`[data-testid="page-thumb-${id}:0"] img`);
      if (img?.complete && img.naturalWidth > 0) return { width: img.naturalWidth, height: img.naturalHeight };
      await new Promise((r) => setTimeout(r, 25));
    }
    return null;
  }, pdfId);

/** The size of page 0 of the document as the canvas would be given it, or the failing status. */
const pageImage = (page, pdfId) =>
  page.evaluate(async (id) => {
    const url = globalThis.__KORVANEL_SHELL__.schemeUrl(`/rgba/page/${id}/0.png?zoom=3`);
    const r = await fetch(url, { headers: { Accept: "application/x-mupdf-rgba" } });
    if (!r.ok) return { status: r.status };
    const { width, height } = globalThis.__KORVANEL_RGBA__(new Uint8Array(await r.arrayBuffer()));
    return { width, height };
  }, pdfId);

let host;
let browser;
await runChecked(checks, async () => {
  let page;
  ({ host, browser, page } = await startOnMainPage(devhostBin, distDir, tmpDir));

  // Two projects saved to their files: one of a 384 MB plan, one of a letter plan; a count on each.
  const large = path.join(tmpDir, "large.pdf");
  writeLargePdf(large, 384 << 20, "Large plan set");
  const small = path.join(tmpDir, "small.pdf");
  copyFileSync(path.join(fixtureDir, "letter.pdf"), small);
  const largeKvn = path.join(tmpDir, "large.kvn");
  const smallKvn = path.join(tmpDir, "small.kvn");
  const made = await page.evaluate(async (jobs) => {
    const store = globalThis.__KORVANEL_STORE__;
    const s = () => store.getState();
    const out = {};
    for (const [name, pdf, kvn] of jobs) {
      s().createProject(name);
      await s().uploadPdfs([{ path: pdf, name: "plan.pdf" }]);
      const pageId = s().currentPageId;
      s().addMarkup({ id: crypto.randomUUID(), type: "count", pageId, paths: [[{ x: 100, y: 100 }]], properties: { name, count: 1 } });
      store.setState({ projectFilePath: kvn });
      out[name] = { saved: await s().saveProjectToFile(), id: s().currentProject.id, pageId, pdfId: s().currentProject.pdfs[0].id };
    }
    return out;
  }, [["Large", large, largeKvn], ["Small", small, smallKvn]]);
  check("setup: both projects saved to their files", made.Large.saved && made.Small.saved, JSON.stringify(made));
  rmSync(large);

  // The large file is opened, and before it has opened the small one is.
  const raced = await page.evaluate(async ([a, b]) => {
    const s = () => globalThis.__KORVANEL_STORE__.getState();
    const t0 = performance.now();
    const first = s().openProjectByPath(a);
    await new Promise((r) => setTimeout(r, 20));
    await s().openProjectByPath(b);
    const smallMs = performance.now() - t0;
    await first;
    return { smallMs, largeMs: performance.now() - t0, id: s().currentProject?.id, path: s().projectFilePath, pageId: s().currentPageId, loading: s().isLoadingProject };
  }, [largeKvn, smallKvn]);
  check("overlap: the large project finished opening after the small one", raced.largeMs > raced.smallMs, JSON.stringify(raced));
  check("overlap: the small project stays current with its own file and page", raced.id === made.Small.id && raced.path === smallKvn && raced.pageId === made.Small.pageId && !raced.loading, JSON.stringify(raced));
  const native = await page.evaluate(async ([smallPage, largePage]) => {
    const invoke = globalThis.__KORVANEL_SHELL__.invoke;
    await new Promise((r) => setTimeout(r, 500));
    return { small: (await invoke("get_all_markups", { pageId: smallPage })).length, large: (await invoke("get_all_markups", { pageId: largePage })).length };
  }, [made.Small.pageId, made.Large.pageId]);
  check("overlap: the native markup store holds the small project's markups, not the large one's", native.small === 1 && native.large === 0, JSON.stringify(native));
  const before = await pageImage(page, made.Small.pdfId);
  const thumbBefore = await thumbnail(page, made.Small.pdfId);
  check("revision: the first plan's page is letter upright, in the canvas and its thumbnail", before.width === 1836 && before.height === 2376 && thumbBefore?.width === 92, JSON.stringify({ before, thumbBefore }));

  // A new revision of the plan, turned to landscape, goes into the project file; the project is opened again.
  const revision = path.join(tmpDir, "small-rev2.pdf");
  copyFileSync(path.join(fixtureDir, "rotated.pdf"), revision);
  const savedRevision = await page.evaluate(async ([id, file]) => {
    const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().updatePdf(id, { path: file });
    return s().saveProjectToFile();
  }, [made.Small.pdfId, revision]);
  const reopened = await openProjectFile(page, smallKvn);
  const after = await pageImage(page, made.Small.pdfId);
  const thumbAfter = await thumbnail(page, made.Small.pdfId);
  check("revision: the thumbnail shows the new plan", thumbAfter?.width === thumbBefore?.height && thumbAfter?.height === thumbBefore?.width, JSON.stringify({ thumbBefore, thumbAfter }));
  check("revision: reopened, the page is drawn from the new plan", savedRevision && reopened.id === made.Small.id && after.width === 2376 && after.height === 1836, JSON.stringify({ savedRevision, after }));

  // The plan's files go away while the project is open; it is saved over its file and opened again.
  rmSync(revision);
  rmSync(reopened.pdf.path);
  const savedWithout = await page.evaluate(() => globalThis.__KORVANEL_STORE__.getState().saveProjectToFile());
  check("sources gone: the save succeeds", savedWithout && !existsSync(reopened.pdf.path));
  const again = await openProjectFile(page, smallKvn);
  const kept = await pageImage(page, made.Small.pdfId);
  check("sources gone: the file still holds the plan, which opens and draws", again.state === "open" && kept.width === 2376, JSON.stringify({ again, kept }));
}, async () => {
  await shutDown(browser, host);
  rmSync(tmpDir, { recursive: true, force: true });
});
