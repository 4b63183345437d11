// Text extraction cut short by a crash, in headless Chromium against korvanel-devhost:
//   node e2e/resume_extraction.e2e.mjs <korvanel-devhost> <built front end> <fixture folder>
// The dev host is killed while it reads a scanned plan set by OCR; started again on the same data,
// the project, opened from the in-app store or from its project file alone, resumes the
// extraction from the pages already read, and the set ends up searchable with its status "completed".
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { checklist, launchChromium, runChecked, shutDown, startDevhost } from "./devhostRun.mjs";
import { sleep, waitFor } from "./pageSteps.mjs";

const [devhostBin, distDir, fixtureDir] = process.argv.slice(2);
if (!devhostBin || !distDir || !fixtureDir) {
  console.error("usage: resume_extraction.e2e.mjs <korvanel-devhost> <dist> <fixtures>");
  process.exit(2);
}
const tmpDir = mkdtempSync(path.join(os.tmpdir(), "korvanel-resume-"));
const checks = checklist("e2e resume extraction");
const { check } = checks;

/** The files under `dir` whose name ends with `suffix`. */
function filesEnding(dir, suffix) {
  const out = [];
  let entries = [];
  try {
    entries = readdirSync(dir, { withFileTypes: true });
  } catch {
    return out;
  }
  for (const e of entries) {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) out.push(...filesEnding(p, suffix));
    else if (e.name.endsWith(suffix)) out.push(p);
  }
  return out;
}

// The journal's lines that record a page read (not its key line, not a page begun).
const pagesRead = (file) => readFileSync(file, "utf8").split("\n").filter((l) => l.includes('"page":')).length;

async function openApp(browser, host) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.goto(host.url);
  await page.waitForSelector('[data-testid="app-layout"]', { timeout: 20000 });
  return page;
}

let host;
let browser;
await runChecked(checks, async () => {
  browser = await launchChromium();
  // The project comes back from the in-app store (which keeps the "processing" status), or from
  // its project file alone (which keeps none: the native side tells that the extraction was cut short).
  for (const way of ["in-app store", "project file"]) {
    const dataDir = path.join(tmpDir, way === "in-app store" ? "data" : "data-file");
    const kvn = path.join(tmpDir, "clinic.kvn");
    host = await startDevhost(devhostBin, distDir, { XDG_DATA_HOME: dataDir }, true);
    let page = await openApp(browser, host);
    const pdf = path.join(fixtureDir, "scanned_sheet_turned.pdf");
    const made = await page.evaluate(async ([p, file]) => {
      const s = () => globalThis.__KORVANEL_STORE__.getState();
      s().createProject("Clinic scans");
      const added = await s().uploadPdfs([{ path: p, name: "scans.pdf" }]);
      if (file) {
        globalThis.__KORVANEL_STORE__.setState({ projectFilePath: file });
        await s().saveProjectToFile();
      }
      await globalThis.__KORVANEL_PERSISTENCE__.flush();
      return { project: s().currentProject.id, pdf: added.added?.[0], status: s().currentProject.pdfs[0]?.ingestionStatus };
    }, [pdf, way === "project file" ? kvn : null]);
    check(`${way}: a scanned set added: its text extraction runs`, made.pdf && made.status === "processing", JSON.stringify(made));

    // Killed once the first page is read and before the last.
    let journal = null;
    for (let i = 0; i < 3000 && !journal; i++) {
      journal = filesEnding(dataDir, ".json.pages").find((f) => pagesRead(f) >= 1) ?? null;
      if (!journal) await sleep(20);
    }
    host.child.kill("SIGKILL");
    await new Promise((r) => (host.child.exitCode !== null || host.child.signalCode !== null ? r() : host.child.once("exit", r)));
    await page.close().catch(() => {});
    const readBefore = journal ? pagesRead(journal) : 0;
    check(`${way}: killed mid-extraction: some pages read, not all, and no index yet`, readBefore >= 1 && readBefore < 4 && filesEnding(dataDir, `${made.pdf}.json`).length === 0, `${readBefore} pages`);

    // Started again on the same data: the project resumes the extraction.
    host = await startDevhost(devhostBin, distDir, { XDG_DATA_HOME: dataDir }, true);
    page = await openApp(browser, host);
    const reopened = await page.evaluate(async ([id, file]) => {
      const s = () => globalThis.__KORVANEL_STORE__.getState();
      if (!file) return s().loadProject(id).then(() => s().currentProject?.id);
      await s().deleteProject(id);  // known from its file alone
      await s().openProjectByPath(file);
      return s().currentProject?.id;
    }, [made.project, way === "project file" ? kvn : null]);
    check(`${way}: the project is open again`, reopened === made.project, String(reopened));
    await waitFor(page, () => globalThis.__KORVANEL_STORE__.getState().currentProject?.pdfs[0]?.ingestionStatus === "completed", null, `${way}: the resumed extraction`, 120000);
    const resumed = host.output.text.match(/Resuming an unfinished extraction: (\d+) pages read before/);
    check(`${way}: restarted: the extraction goes on from the pages read before`, resumed && Number(resumed[1]) >= readBefore, host.output.text.split("\n").filter((l) => l.includes("Ingestion")).join(" | "));
    const index = filesEnding(dataDir, `${made.pdf}.json`)[0];
    const pages = index ? JSON.parse(readFileSync(index, "utf8")).pages : [];
    check(`${way}: restarted: every page of the set is in its index`, pages.length === 4 && pages.every((p) => p.text.includes("ELECTRICAL SCHEDULE")), JSON.stringify(pages.map((p) => p.text.slice(0, 40))));
    check(`${way}: restarted: the journal is gone once the index is written`, journal !== null && !filesEnding(dataDir, ".json.pages").length);
    const stored = await page.evaluate(async (id) => {
      await globalThis.__KORVANEL_PERSISTENCE__.flush();
      return (await globalThis.__KORVANEL_PERSISTENCE__.loadProject(id))?.pdfs[0]?.ingestionStatus;
    }, made.project);
    check(`${way}: restarted: the stored status is "completed"`, stored === "completed", String(stored));
    await page.close().catch(() => {});
    await shutDown(null, host);
    host = null;
  }
}, async () => {
  await shutDown(browser, host);
  rmSync(tmpDir, { recursive: true, force: true });
});
