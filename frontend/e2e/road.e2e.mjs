// The estimator's road in headless Chromium against korvanel-devhost:
//   node e2e/road.e2e.mjs <korvanel-devhost> <built front end> <fixture folder> <output folder>
// New project, a fixture PDF added, a preset scale, areas drawn with the pointer and their square
// feet read off the window, ten count clicks, Page Down, save to a ".kvn" and open it again.
import { mkdirSync, mkdtempSync, rmSync, statSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { checklist, launchChromium, runChecked, shutDown, startDevhost } from "./devhostRun.mjs";
import { clickWorld, pageShown, recordAnswers, settle, waitFor } from "./pageSteps.mjs";

const [devhostBin, distDir, fixtureDir, outDir] = process.argv.slice(2);
if (!devhostBin || !distDir || !fixtureDir || !outDir) {
  console.error("usage: road.e2e.mjs <korvanel-devhost> <dist> <fixtures> <output>");
  process.exit(2);
}
mkdirSync(outDir, { recursive: true });
const tmpDir = mkdtempSync(path.join(os.tmpdir(), "korvanel-road-"));
const checks = checklist("e2e road");
const { check } = checks;
const canonical = (list) => JSON.stringify(list.map(({ id, type, pageId, paths, properties }) => ({ id, type, pageId, paths, properties })));

const store = (page, fn, arg) => page.evaluate(fn, arg);

let host;
let browser;
await runChecked(checks, async () => {
  host = await startDevhost(devhostBin, distDir, { XDG_DATA_HOME: path.join(tmpDir, "data"), KORVANEL_PROTOCOL_VERBOSE: "1" }, true);
  browser = await launchChromium();
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(host.url);
  await page.waitForSelector('[data-testid="app-layout"]', { timeout: 20000 });
  await recordAnswers(page, ["prefetch_pages"]);

  // New project from the top bar's dialog; its files come from the store's action (the dev host
  // answers no file dialog).
  await page.click('button:has-text("New Project")');
  await page.fill('[data-testid="new-project-dialog"] input', "Road Job");
  await page.click('[data-testid="new-project-dialog"] button:has-text("Next")');
  await page.click('[data-testid="new-project-dialog"] button:has-text("Skip & Create")');
  await waitFor(page, () => !document.querySelector('[data-testid="new-project-dialog"]'), null, "the dialog to close");
  const letter = path.join(fixtureDir, "letter.pdf");
  const added = await store(page, (p) => globalThis.__KORVANEL_STORE__.getState().uploadPdfs([{ path: p, name: "letter.pdf" }]), letter);
  const failed = await store(page, () => globalThis.__KORVANEL_STORE__.getState().uploadPdfs([{ path: "/nonexistent/plans.pdf", name: "plans.pdf" }]));
  const project = await store(page, () => globalThis.__KORVANEL_STORE__.getState().currentProject);
  check("create: a project named from the dialog", project?.name === "Road Job", JSON.stringify(project?.name));
  check("add: the fixture PDF with its five pages", added.ok && project.pdfs.length === 1 && project.pdfs[0].pageCount === 5, JSON.stringify(added));
  check("add: a failed upload names the file and adds nothing", !failed.ok && failed.file === "plans.pdf" && project.pdfs.length === 1, JSON.stringify(failed));
  const pdfId = project.pdfs[0].id;
  await pageShown(page);
  await page.click('button[aria-label="Pages"]');
  const pageList = await page.$$eval('[data-testid="pages-view"] .kv-page-button', (b) => b.map((x) => x.textContent));
  check("page list: the PDF's five pages", pageList.length === 5, JSON.stringify(pageList));
  const shot = path.join(outDir, "road-page1.png");
  await page.screenshot({ path: shot });
  check("page 1 on screen (screenshot kept)", statSync(shot).size > 0, shot);

  // A preset scale: 1/4" = 1'0" is 54 world units a foot.
  await page.click('[data-testid="scale-selector"]');
  await page.getByRole("menuitem", { name: `1/4" = 1'0"`, exact: true }).click();
  const scale = await store(page, () => globalThis.__KORVANEL_STORE__.getState().getPageScale(globalThis.__KORVANEL_STORE__.getState().currentPageId));
  check("scale: the preset applies to the page", scale.id === "arch-1-4" && scale.pixelsPerFoot === 54, JSON.stringify(scale));

  // Two polygons, Enter after each: one area with two rings, 10' x 10' and 5' x 10' = 150 SF.
  await page.click('[data-testid="title-bar"] [role="toolbar"] button[aria-label="Area"]');
  await clickWorld(page, [[300, 300], [840, 300], [840, 840], [300, 840]]);
  await page.keyboard.press("Enter");
  await clickWorld(page, [[1000, 300], [1270, 300], [1270, 840], [1000, 840]]);
  await page.keyboard.press("Enter");
  const pageId = `${pdfId}:0`;
  // The native mirror catches up on its own time: wait until it does (or give up and show both).
  const areas = await settle(
    () => store(page, async (id) => {
      const native = await globalThis.__KORVANEL_SHELL__.invoke("get_all_markups", { pageId: id });
      return { native, local: globalThis.__KORVANEL_STORE__.getState().currentProject.markups[id] ?? [] };
    }, pageId),
    (a) => a.local.some((m) => m.type === "area") && canonical(a.native) === canonical(a.local),
  );
  const area = areas.local.filter((m) => m.type === "area");
  check("area: two polygons and Enter make one area with two rings", area.length === 1 && area[0].paths.length === 2, JSON.stringify(areas.local).slice(0, 400));
  check("area: the native store holds the same markup", canonical(areas.native) === canonical(areas.local), canonical(areas.native).slice(0, 300));
  const shown = await settle(() => page.$$eval('[data-testid="takeoff-table"] tbody tr', (rows) => rows.map((r) => r.textContent)), (rows) => rows.some((t) => t.includes("ft²")));
  const sf = Number.parseFloat((shown.find((t) => t.includes("ft²")) ?? "").replace(/^[^\d]*/, ""));
  check("area: the quantity shown is 150 square feet within 0.5%", Math.abs(sf - 150) / 150 < 0.005, JSON.stringify(shown));

  // Ten count clicks give one count of 10.
  await page.click('[data-testid="title-bar"] [role="toolbar"] button[aria-label="Count"]');
  await clickWorld(page, Array.from({ length: 10 }, (_, i) => [300 + i * 60, 1200]));
  const counts = await settle(
    () => store(page, (id) => (globalThis.__KORVANEL_STORE__.getState().currentProject.markups[id] ?? []).filter((m) => m.type === "count"), pageId),
    (list) => list[0]?.properties.count >= 10,
  );
  check("count: ten clicks give one count of 10", counts.length === 1 && counts[0].properties.count === 10, JSON.stringify(counts).slice(0, 300));
  // A note: two clicks, then its text in the note dialog.
  await page.click('[data-testid="title-bar"] [role="toolbar"] button[aria-label="Note"]');
  await clickWorld(page, [[1400, 300], [1500, 400]]);
  await page.waitForSelector('[data-testid="note-dialog"] textarea', { timeout: 5000 });
  await waitFor(page, () => document.activeElement === document.querySelector('[data-testid="note-dialog"] textarea'), null, "the note text to take the focus");
  await page.keyboard.type("Check footing depth");
  await page.keyboard.press("Enter");
  await waitFor(page, () => !document.querySelector('[data-testid="note-dialog"]'), null, "the note dialog to close");
  const notes = await store(page, (id) => (globalThis.__KORVANEL_STORE__.getState().currentProject.markups[id] ?? []).filter((m) => m.type === "note"), pageId);
  check("note: two clicks and the dialog's text make one note", notes.length === 1 && notes[0].properties.text === "Check footing depth", JSON.stringify(notes).slice(0, 300));
  await page.click('[data-testid="title-bar"] [role="toolbar"] button[aria-label="Select"]');
  await page.screenshot({ path: path.join(outDir, "road-markups.png") });

  // Page Down shows page 2, Page Up page 1 again. The neighbour's full-zoom image is asked for
  // after page 1's own images: Page Down waits until that prefetch has been answered.
  await page.mouse.move(700, 400);
  await waitFor(page, (id) => globalThis.__E2E_ANSWERED__.some(({ args }) => args.id === id && args.zoom === 3 && args.pages.includes(1)), pdfId, "the zoom-3 prefetch of page 2");
  const mark = host.output.text.length;
  await page.keyboard.press("PageDown");
  await pageShown(page);
  // Page 2 asks for its zoom-3 image once its first image is on screen: on a loaded machine that
  // request comes well after the page shows, so the log is read once it has been answered.
  const sharpAnswered = (t) => {
    const asked = t.indexOf(`/rgba/page/${pdfId}/1.png?zoom=3`);
    return asked >= 0 && /Cache HIT for|render under way of|RGBA page rendered/.test(t.slice(asked));
  };
  const pageDownLog = await settle(() => host.output.text.slice(mark), sharpAnswered);
  check(
    "Page Down is answered from the prefetch cache",
    pageDownLog.includes(`Protocol: RGBA Cache HIT for ("${pdfId}", 1, "rgba_3.000")`),
    pageDownLog.split("\n").filter((l) => l.includes(pdfId)).join(" | "),
  );
  const second = await store(page, () => globalThis.__KORVANEL_STORE__.getState().currentPageId);
  // Calibration on page 2 with two clicks on the canvas: 540 units as 10' is 54 a foot.
  await page.click('[data-testid="scale-selector"]');
  await page.getByRole("menuitem", { name: "Calibrate Scale", exact: true }).click();
  await clickWorld(page, [[300, 300], [840, 300]]);
  await page.fill('[data-testid="calibration-dialog"] input', "10'");
  await page.click('[data-testid="calibration-dialog"] button:has-text("Apply Calibration")');
  const calibrated = await store(page, () => globalThis.__KORVANEL_STORE__.getState().getPageScale(globalThis.__KORVANEL_STORE__.getState().currentPageId));
  check("calibration: two canvas clicks 540 units apart as 10' give 54 a foot", Math.abs(calibrated.pixelsPerFoot - 54) / 54 < 0.001, JSON.stringify(calibrated));
  await page.keyboard.press("PageUp");
  await pageShown(page);
  const first = await store(page, () => globalThis.__KORVANEL_STORE__.getState().currentPageId);
  check("Page Down and Page Up move between pages", second === `${pdfId}:1` && first === pageId, `${second} ${first}`);

  // Save to a ".kvn" through the top bar, then open it again over another project.
  const kvn = path.join(tmpDir, "road.kvn");
  await store(page, (p) => globalThis.__KORVANEL_STORE__.setState({ projectFilePath: p }), kvn);
  await page.click('[data-testid="title-bar"] button:has-text("Save Project")');
  await page.waitForSelector("text=Project saved!", { timeout: 10000 });
  check("save: the .kvn is written", statSync(kvn).size > 0, kvn);
  const before = await store(page, () => globalThis.__KORVANEL_STORE__.getState().currentProject.markups);
  const reopened = await store(page, async (p) => {
    const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().createProject("Other");
    await s().openProjectByPath(p);
    for (let i = 0; i < 100 && Object.values(s().pdfOpenStates).some((v) => v !== "open"); i++) await new Promise((r) => setTimeout(r, 50));
    const id = Object.keys(s().currentProject.markups)[0];
    return { name: s().currentProject.name, markups: s().currentProject.markups, states: s().pdfOpenStates, native: await globalThis.__KORVANEL_SHELL__.invoke("get_all_markups", { pageId: id }), id };
  }, kvn);
  check("reopen: same project and markups", reopened.name === "Road Job" && JSON.stringify(reopened.markups) === JSON.stringify(before), JSON.stringify(reopened).slice(0, 300));
  check("reopen: the PDF opens from the archive and the native store holds the markups", Object.values(reopened.states).every((v) => v === "open") && canonical(reopened.native) === canonical(reopened.markups[reopened.id]), JSON.stringify(reopened.states));
  await pageShown(page);
  check("no page errors", errors.length === 0, errors.join(" | "));
}, async () => {
  await shutDown(browser, host);
  rmSync(tmpDir, { recursive: true, force: true });
});
