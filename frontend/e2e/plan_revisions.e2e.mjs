// Plans revised under their ids, in headless Chromium against korvanel-devhost:
//   node e2e/plan_revisions.e2e.mjs <korvanel-devhost> <built front end> <fixture folder>
// A plan saved anew into the project file, and one rewritten on disk while open: search reads the
// new drawing and the auto-count sample shows it. The plan's files gone: Save As to a new file
// takes the plan from the file the project came from; with no copy left anywhere the save fails
// naming the plan and writes nothing. The project file opened with no index for its plan: search
// finds the plan's text. Saved into a folder with the plan's file gone: the folder holds the plan.
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, renameSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { checklist, runChecked, shutDown, startOnMainPage } from "./devhostRun.mjs";
import { writeLargePdf } from "./largePdf.mjs";
import { answerFileDialogs, openProjectFile, settle } from "./pageSteps.mjs";

const [devhostBin, distDir, fixtureDir] = process.argv.slice(2);
if (!devhostBin || !distDir || !fixtureDir) {
  console.error("usage: plan_revisions.e2e.mjs <korvanel-devhost> <dist> <fixtures>");
  process.exit(2);
}
const tmpDir = mkdtempSync(path.join(os.tmpdir(), "korvanel-plan-revisions-"));
const checks = checklist("e2e plan revisions");
const { check } = checks;

/** Search hits of each word on page 0 of the document's index. */
const hits = (page, pdfId, words) =>
  page.evaluate(async ([id, list]) => {
    const invoke = globalThis.__KORVANEL_SHELL__.invoke;
    const out = {};
    for (const q of list) out[q] = (await invoke("search_index", { docId: id, pageIdx: 0, query: q })).matches.length;
    return out;
  }, [pdfId, words]);

/** The hits once the index has `word` (a rebuild runs in the background), or the last seen after 20 s. */
const hitsOnceIndexed = (page, pdfId, word, others) => settle(() => hits(page, pdfId, [word, ...others]), (h) => h[word] > 0, 20000);

/**
 * A hash of the auto-count sample's pixels and its source, null until it has loaded: as shown, or
 * (`fromHost`) the same tile asked of the dev host anew, past every cache.
 */
const sample = (page, fromHost = false) =>
  page.evaluate(async (anew) => {
    const img = document.querySelector('[data-testid="auto-count-panel"] .kv-ac-sample img');
    if (!img?.complete || img.naturalWidth === 0) return null;
    const src = img.getAttribute("src");
    const drawn = anew ? await createImageBitmap(await (await fetch(src, { cache: "no-store" })).blob()) : img;
    const c = document.createElement("canvas");
    [c.width, c.height] = anew ? [drawn.width, drawn.height] : [img.naturalWidth, img.naturalHeight];
    const g = c.getContext("2d");
    g.drawImage(drawn, 0, 0);
    let hash = 2166136261;
    for (const b of g.getImageData(0, 0, c.width, c.height).data) hash = Math.imul(hash ^ b, 16777619) >>> 0;
    return { src, hash };
  }, fromHost);

const save = (page, as) => page.evaluate((saveAs) => (saveAs ? globalThis.__KORVANEL_STORE__.getState().saveProjectAs() : globalThis.__KORVANEL_STORE__.getState().saveProjectToFile()), as);

let host;
let browser;
await runChecked(checks, async () => {
  let page;
  ({ host, browser, page } = await startOnMainPage(devhostBin, distDir, tmpDir));

  // Three revisions of one letter sheet: the same page, another title on it.
  const revision = (name, title) => {
    const file = path.join(tmpDir, name);
    writeLargePdf(file, 0, title);
    return file;
  };
  const revA = revision("plan-a.pdf", "Alpha Revision Plan");
  const revB = revision("plan-b.pdf", "Bravo Revision Plan");
  const revC = revision("plan-c.pdf", "Charlie Revision Plan");
  const revCBytes = readFileSync(revC);
  const jobKvn = path.join(tmpDir, "job.kvn");
  const pdfId = await page.evaluate(async ([file, kvn]) => {
    const store = globalThis.__KORVANEL_STORE__;
    store.getState().createProject("Revised Job");
    const added = await store.getState().uploadPdfs([{ path: file, name: "plan.pdf" }]);
    for (let i = 0; i < 400 && store.getState().currentProject.pdfs[0].ingestionStatus === "processing"; i++) await new Promise((r) => setTimeout(r, 25));
    store.setState({ projectFilePath: kvn });
    return (await store.getState().saveProjectToFile()) ? added.added[0] : null;
  }, [revA, jobKvn]);
  const first = await hits(page, pdfId, ["alpha", "bravo"]);
  check("setup: the plan is indexed and saved to its file", pdfId && first.alpha === 1 && first.bravo === 0, JSON.stringify({ pdfId, first }));

  // A new revision goes into the project file, which is opened again: its index is rebuilt.
  const savedB = await page.evaluate(async ([id, file]) => {
    globalThis.__KORVANEL_STORE__.getState().updatePdf(id, { path: file });
    return globalThis.__KORVANEL_STORE__.getState().saveProjectToFile();
  }, [pdfId, revB]);
  const reopened = await openProjectFile(page, jobKvn);
  const afterB = await hitsOnceIndexed(page, pdfId, "bravo", ["alpha"]);
  check("project file: reopened with a revised plan, search reads the new drawing", savedB && reopened.state === "open" && afterB.bravo === 1 && afterB.alpha === 0, JSON.stringify({ savedB, reopened, afterB }));

  // The sample of an auto-count over the title, then the plan rewritten on disk while it is shown.
  await page.evaluate((id) => {
    const s = globalThis.__KORVANEL_STORE__.getState();
    s.setCurrentPageId(`${id}:0`);
    s.startAutoCount(null);
    s.setAutoCountRegion({ x: 200, y: 200, width: 400, height: 120 });
  }, pdfId);
  const sampleB = await settle(() => sample(page), (v) => v !== null, 10000);
  const freshB = await sample(page, true);
  check("auto-count: the sample shows the plan", sampleB !== null && sampleB.hash === freshB?.hash, JSON.stringify({ sampleB, freshB }));
  writeFileSync(reopened.pdf.path, revCBytes);
  // Shown anew once the image of the new file has loaded; the image before stays 10 s at most.
  const sampleC = await settle(() => sample(page), (v) => v !== null && v.src !== sampleB?.src, 10000);
  const freshC = await settle(() => sample(page, true), (v) => v !== null, 5000);
  check("auto-count: rewritten on disk, the sample shows the new drawing", sampleC !== null && sampleC.hash === freshC?.hash && sampleC.hash !== sampleB?.hash, JSON.stringify({ sampleB, sampleC, freshC }));
  const afterC = await hitsOnceIndexed(page, pdfId, "charlie", ["bravo"]);
  check("watcher: rewritten on disk, search reads the new drawing", afterC.charlie === 1 && afterC.bravo === 0, JSON.stringify(afterC));
  await page.evaluate(() => globalThis.__KORVANEL_STORE__.getState().clearAutoCount());

  // The plan's files go away (temporary copies swept); Save As to a new file.
  const savedC = await save(page, false);
  for (const file of [revA, revB, revC, reopened.pdf.path]) rmSync(file);
  const copies = path.join(tmpDir, "copies");
  mkdirSync(copies);
  await answerFileDialogs(page, copies);
  const savedAs = await save(page, true);
  const copyKvn = path.join(copies, "Revised Job.kvn");
  const copy = await openProjectFile(page, copyKvn);
  const inCopy = await hits(page, pdfId, ["charlie"]);
  check("Save As, files gone: the new file holds the plan, taken from the file the project came from", savedC && savedAs && copy.state === "open" && copy.path === copyKvn && inCopy.charlie === 1, JSON.stringify({ savedC, savedAs, copy, inCopy }));

  // No copy left anywhere: the save fails naming the plan, and writes no file.
  rmSync(copy.pdf.path);
  renameSync(copyKvn, path.join(tmpDir, "moved-away.kvn"));
  const lost = path.join(tmpDir, "lost");
  mkdirSync(lost);
  await answerFileDialogs(page, lost);
  const savedLost = await save(page, true);
  const told = await settle(() => page.evaluate(() => document.body.innerText), (t) => t.includes("Failed to save project"), 5000);
  check("Save As, no copy anywhere: the save fails and names the plan", !savedLost && told.includes('no project file holds a copy: "plan.pdf"') && !existsSync(path.join(lost, "Revised Job.kvn")), JSON.stringify({ savedLost, told: told.slice(0, 400) }));

  // The project file opened where its plan has no index (another machine, a cleared data folder):
  // the plan is extracted again and search finds its text.
  renameSync(path.join(tmpDir, "moved-away.kvn"), copyKvn);
  const indexFiles = readdirSync(path.join(tmpDir, "data"), { recursive: true }).filter((f) => path.basename(path.dirname(f)) === "indices");
  for (const f of indexFiles) rmSync(path.join(tmpDir, "data", f));
  const unindexed = await openProjectFile(page, copyKvn);
  const afterClear = await hitsOnceIndexed(page, pdfId, "charlie", []);
  const status = await settle(() => page.evaluate(() => globalThis.__KORVANEL_STORE__.getState().currentProject.pdfs[0].ingestionStatus), (v) => v === "completed", 10000);
  check("no index on this machine: the opened plan is extracted and search finds it", indexFiles.length > 0 && unindexed.state === "open" && afterClear.charlie === 1 && status === "completed", JSON.stringify({ indexFiles, unindexed, afterClear, status }));

  // Its file gone again, saved as into an existing folder: the folder gets the plan from the file
  // the project came from.
  rmSync(unindexed.pdf.path);
  const folders = path.join(tmpDir, "folders");
  const bundle = path.join(folders, "Revised Job.kvn");
  mkdirSync(bundle, { recursive: true });
  await answerFileDialogs(page, folders);
  const savedFolder = await save(page, true);
  const inBundle = existsSync(path.join(bundle, "pdfs")) ? readdirSync(path.join(bundle, "pdfs")) : [];
  const bundled = inBundle.length === 1 ? readFileSync(path.join(bundle, "pdfs", inBundle[0])) : Buffer.alloc(0);
  check("Save As into a folder, file gone: the folder holds the plan", savedFolder && existsSync(path.join(bundle, "project.json")) && bundled.equals(revCBytes), JSON.stringify({ savedFolder, inBundle, size: bundled.length }));
}, async () => {
  await shutDown(browser, host);
  rmSync(tmpDir, { recursive: true, force: true });
});
