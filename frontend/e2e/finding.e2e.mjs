// Finding things in headless Chromium against korvanel-devhost:
//   node e2e/finding.e2e.mjs <korvanel-devhost> <built front end> <fixture folder> <output folder>
// Ctrl+F and a word stepped through across the pages of a 40-sheet set; one boxed symbol on a
// sheet of 12 counted with Apply; the sheet set named from its title blocks (38 of 40 have one),
// and a set of sheets turned several ways named from a box drawn on any of them.
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { checklist, launchChromium, runChecked, shutDown, startDevhost } from "./devhostRun.mjs";
import { pageShown, settle, sleep, waitFor } from "./pageSteps.mjs";

const [devhostBin, distDir, fixtureDir, outDir] = process.argv.slice(2);
if (!devhostBin || !distDir || !fixtureDir || !outDir) {
  console.error("usage: finding.e2e.mjs <korvanel-devhost> <dist> <fixtures> <output>");
  process.exit(2);
}
mkdirSync(outDir, { recursive: true });
const tmpDir = mkdtempSync(path.join(os.tmpdir(), "korvanel-finding-"));
const checks = checklist("e2e finding");
const { check } = checks;

const store = (page, fn, arg) => page.evaluate(fn, arg);
const currentPage = (page) => store(page, () => globalThis.__KORVANEL_STORE__.getState().currentPageId);

/** World points to page pixels through the canvas's current view. */
async function worldToScreen(page) {
  const { view, box } = await page.evaluate(() => {
    const r = document.querySelector('[data-testid="page-surface"]').getBoundingClientRect();
    return { view: globalThis.__KORVANEL_PAGE_CANVAS__.getView(), box: { x: r.left, y: r.top } };
  });
  return (wx, wy) => [box.x + wx * view.scale + view.x, box.y + wy * view.scale + view.y];
}

/** A drag between two world points with real pointer events. */
async function dragWorld(page, [ax, ay], [bx, by]) {
  const at = await worldToScreen(page);
  await page.mouse.move(...at(ax, ay));
  await page.mouse.down();
  for (let i = 1; i <= 5; i++) await page.mouse.move(...at(ax + ((bx - ax) * i) / 5, ay + ((by - ay) * i) / 5));
  await page.mouse.up();
}

async function clickWorld(page, [wx, wy]) {
  const at = await worldToScreen(page);
  await page.mouse.click(...at(wx, wy));
}

async function upload(page, file) {
  const result = await store(page, (p) => globalThis.__KORVANEL_STORE__.getState().uploadPdfs([{ path: p, name: p.split("/").pop() }]), path.join(fixtureDir, file));
  if (!result.ok) throw new Error(`upload of ${file} failed: ${JSON.stringify(result)}`);
  const id = result.added[0];
  await waitFor(page, (pdfId) => globalThis.__KORVANEL_STORE__.getState().currentProject.pdfs.find((p) => p.id === pdfId)?.ingestionStatus === "completed", id, `the text index of ${file}`, 30000);
  return id;
}

async function goTo(page, pageId) {
  await store(page, (id) => globalThis.__KORVANEL_STORE__.getState().setCurrentPageId(id), pageId);
  await pageShown(page);
}

let host;
let browser;
await runChecked(checks, async () => {
  host = await startDevhost(devhostBin, distDir, { XDG_DATA_HOME: path.join(tmpDir, "data") }, true);
  browser = await launchChromium();
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  const errors = [];
  const info = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("console", (m) => m.type() === "info" && info.push(m.text()));
  await page.goto(host.url);
  await page.waitForSelector('[data-testid="app-layout"]', { timeout: 20000 });
  await store(page, () => globalThis.__KORVANEL_STORE__.getState().createProject("Finding Job"));
  const sheets = await upload(page, "sheet_set_40.pdf");
  await goTo(page, `${sheets}:0`);

  // ---- search: Ctrl+F, a word, Enter through its hits across pages
  await page.mouse.click(700, 500);
  await page.keyboard.press("Control+f");
  await waitFor(page, () => document.activeElement?.getAttribute("placeholder") === "Search document...", null, "the focus in the search field");
  // The search of the whole word: on a loaded machine the pause may run one of a part typed so far.
  const searched = page.waitForResponse((r) => r.url().includes("/invoke/search_page") && (r.request().postData() ?? "").includes('"beam"'), { timeout: 15000 });
  await page.keyboard.type("beam");
  await searched;
  await page.waitForSelector('text=No results', { timeout: 5000 });
  check("search: page 1 has no hit and says so", (await currentPage(page)) === `${sheets}:0`);
  const counter = () => page.$eval('[data-testid="search-counter"]', (e) => e.textContent).catch(() => null);
  const steps = [];
  for (let i = 0; i < 5; i++) {
    const before = JSON.stringify([await currentPage(page), await counter()]);
    await page.keyboard.press("Enter");
    await waitFor(page, (b) => {
      const s = globalThis.__KORVANEL_STORE__.getState();
      const c = document.querySelector('[data-testid="search-counter"]')?.textContent ?? null;
      return JSON.stringify([s.currentPageId, c]) !== b && !document.querySelector('[aria-label="Searching"]');
    }, before, `search step ${i + 1}`);
    await pageShown(page);
    await sleep(100);
    const state = await store(page, () => ({ pageId: globalThis.__KORVANEL_STORE__.getState().currentPageId, hits: globalThis.__KORVANEL_STORE__.getState().searchHighlights.length }));
    steps.push(`${state.pageId.split(":")[1]} ${await counter()} ${state.hits}`);
  }
  check("search: Enter steps through the hits and on to each page that has them, wrapping round", JSON.stringify(steps) === JSON.stringify(["2 1 / 1 1", "5 1 / 2 2", "5 2 / 2 2", "30 1 / 1 1", "2 1 / 1 1"]), JSON.stringify(steps));
  /** The first hit's centre on the canvas and the view's zoom. */
  const hitInView = () => store(page, () => {
    const s = globalThis.__KORVANEL_STORE__.getState();
    const v = globalThis.__KORVANEL_PAGE_CANVAS__.getView();
    const h = s.searchHighlights[0];
    const r = document.querySelector('[data-testid="page-surface"]').getBoundingClientRect();
    return { scale: v.scale, cx: ((h.ul[0] + h.lr[0]) / 2) * v.scale + v.x, cy: ((h.ul[1] + h.lr[1]) / 2) * v.scale + v.y, w: r.width, h: r.height };
  });
  const isFramed = (f) => f.scale <= 2.5 && f.scale > 1 && Math.abs(f.cx - f.w / 2) < 2 && Math.abs(f.cy - f.h / 2) < 2;
  // The last Enter went forward onto another page: its hit is brought into view there too.
  const forward = await settle(hitInView, isFramed);
  check("search: Enter onto another page frames that page's hit", isFramed(forward), JSON.stringify(forward));
  await page.keyboard.press("Shift+Enter");
  await waitFor(page, (id) => globalThis.__KORVANEL_STORE__.getState().currentPageId === id, `${sheets}:30`, "Shift+Enter back to page 31");
  await pageShown(page);
  const framed = await settle(hitInView, isFramed);
  check("search: the hit is framed in the middle of the canvas at zoom 2.5 at most", isFramed(framed), JSON.stringify(framed));
  const snippets = await page.$$eval('[data-testid="search-matches"] li', (li) => li.map((l) => ({ text: l.textContent, marked: [...l.querySelectorAll("mark")].map((m) => m.textContent) })));
  check("search: the index match of the page is listed with the word emphasised", snippets.length === 1 && snippets[0].text.includes("Page 31") && snippets[0].marked.join() === "BEAM", JSON.stringify(snippets));
  await page.screenshot({ path: path.join(outDir, "finding-search.png") });
  await page.keyboard.press("Escape");
  await waitFor(page, () => !document.querySelector('[data-testid="search-panel"]') && globalThis.__KORVANEL_STORE__.getState().searchHighlights.length === 0, null, "Escape to close the field and clear the highlights");
  check("search: Escape closes the field and clears the highlights", true);
  // The button, or its entry in "More" where the bar is too narrow for the buttons.
  const button = page.locator('[data-testid="title-bar"] button[aria-label="Search (Ctrl+F)"]');
  if (await button.isVisible()) await button.click();
  else {
    await page.click('[data-testid="title-bar"] button[aria-label="More"]');
    await page.getByRole("menuitem", { name: "Search (Ctrl+F)", exact: true }).click();
  }
  await waitFor(page, () => !!document.querySelector('[data-testid="search-panel"] input'), null, "the button to open the field");
  const shownField = await page.isVisible('[data-testid="search-panel"] input');
  await page.click('[data-testid="search-panel"] button[aria-label="Close (Esc)"]');
  check("search: the top bar's Search opens the field; Close (Esc) closes it", shownField && !(await page.$('[data-testid="search-panel"]')), String(shownField));

  // ---- auto-count: one boxed symbol on a sheet of 12
  const symbols = await upload(page, "symbols.pdf");
  await goTo(page, `${symbols}:0`);
  const [sample, ...copies] = readFileSync(path.join(fixtureDir, "symbols.txt"), "utf8").trim().split("\n").map((l) => l.split(" ").map(Number));
  await store(page, () => globalThis.__KORVANEL_STORE__.getState().startAutoCount(null));
  await page.waitForSelector('[data-testid="auto-count-prompt"]');
  const [sx, sy, sw, sh] = sample;
  await dragWorld(page, [sx, sy], [sx + sw, sy + sh]);
  await page.waitForSelector('[data-testid="auto-count-panel"]');
  await waitFor(page, () => document.querySelector('[data-testid="auto-count-panel"]')?.textContent.includes("Found "), null, "the scan to finish", 30000);
  await waitFor(page, () => document.querySelector('[data-testid="auto-count-panel"] img')?.naturalWidth > 0, null, "the sample preview", 10000).catch(() => {});
  const preview = await page.$eval('[data-testid="auto-count-panel"] img', (i) => ({ src: i.getAttribute("src"), w: i.naturalWidth, h: i.naturalHeight })).catch((e) => String(e));
  // The 56.25 x 23.25 box is 18.75 x 7.75 points; with 2-point margins, 22.75 x 11.75 at zoom 3.
  check("auto-count: the sample preview shows the boxed symbol", preview.w === 68 && preview.h === 35 && preview.src.includes("/tile/"), JSON.stringify(preview));
  const found = await store(page, () => globalThis.__KORVANEL_STORE__.getState().autoCountCandidates);
  const near = (c) => copies.some(([x, y]) => Math.hypot(c.center.x - x, c.center.y - y) < 10);
  check("auto-count: the scan finds the 12 copies of the symbol", found.length === 12 && found.every(near), JSON.stringify(found.map((c) => [Math.round(c.center.x), Math.round(c.center.y), c.score.toFixed(2), c.status])));
  await settle(() => info, (lines) => lines.some((t) => t.includes("[AutoCount] overlay:drawn")));
  check("auto-count: the candidates are drawn on the canvas", info.some((t) => t.includes("[AutoCount] overlay:drawn")), info.join(" | ").slice(0, 300));
  // Everything to review is accepted from its row, so that every copy becomes a count point.
  for (const c of found.filter((x) => x.status !== "accepted")) {
    const rows = await page.$$('[data-testid="auto-count-list"] li');
    await rows[found.findIndex((x) => x.id === c.id)].$eval("button", (b) => b.click());
  }
  const applyLabel = () => page.$eval('[data-testid="auto-count-panel"] footer button:last-child', (b) => b.textContent);
  check("auto-count: the Apply button counts the accepted candidates", (await applyLabel()) === "Apply 12 Counts", await applyLabel());
  // Clicks on the canvas: on a candidate it flips between accepted and rejected; elsewhere it adds
  // a manual one, which the next click on it rejects again.
  const labels = [];
  const [cx, cy] = copies[0];
  for (const at of [[cx, cy], [cx, cy], [1000, 1100], [1000, 1100]]) {
    const last = await applyLabel();
    await clickWorld(page, at);
    labels.push(await settle(applyLabel, (label) => label !== last));
  }
  check("auto-count: canvas clicks toggle a candidate and add a manual one", labels.join() === "Apply 11 Counts,Apply 12 Counts,Apply 13 Counts,Apply 12 Counts", labels.join());
  // The canvas draws on demand: a moved view must still move the overlay with the page.
  const pixelAt = async ([x, y]) => {
    const png = await page.screenshot({ clip: { x: Math.round(x), y: Math.round(y), width: 1, height: 1 } });
    return [...(await page.evaluate(async (b64) => {
      const img = new Image();
      img.src = `data:image/png;base64,${b64}`;
      await img.decode();
      const c = new OffscreenCanvas(1, 1).getContext("2d");
      c.drawImage(img, 0, 0);
      return Array.from(c.getImageData(0, 0, 1, 1).data.slice(0, 3));
    }, png.toString("base64")))];
  };
  const green = ([r, g, b]) => g > 180 && r < 80 && b < 170;
  const oldAt = (await worldToScreen(page))(cx, cy);
  await store(page, () => {
    const c = globalThis.__KORVANEL_PAGE_CANVAS__;
    const v = c.getView();
    c.setView({ scale: v.scale, x: v.x + 150, y: v.y + 80 });
  });
  const newAt = (await worldToScreen(page))(cx, cy);
  const [left, reached] = await settle(() => Promise.all([pixelAt(oldAt), pixelAt(newAt)]), ([was, now]) => green(now) && !green(was));
  check("auto-count: the overlay follows a moved view", green(reached) && !green(left), JSON.stringify({ left, reached }));
  await page.screenshot({ path: path.join(outDir, "finding-autocount.png") });
  await page.click('[data-testid="auto-count-panel"] footer button:last-child');
  await waitFor(page, () => !globalThis.__KORVANEL_STORE__.getState().isAutoCountActive, null, "the panel to close");
  const counted = await store(page, (id) => (globalThis.__KORVANEL_STORE__.getState().currentProject.markups[`${id}:0`] ?? []).filter((m) => m.type === "count"), symbols);
  check("auto-count: Apply gives one count of 12 points", counted.length === 1 && counted[0].paths.length === 1 && counted[0].paths[0].length === 12 && counted[0].properties.count === 12, JSON.stringify(counted).slice(0, 300));
  // The new count is selected: the properties panel's "Auto" starts auto-count to extend it.
  // Selecting the count may have brought up the properties view already.
  if ((await page.getAttribute('.kv-rail button[aria-label="Properties"]', "aria-pressed")) !== "true") await page.click('.kv-rail button[aria-label="Properties"]');
  await page.waitForSelector('[data-testid="properties-panel"]');
  await page.click('[data-testid="properties-panel"] button:has-text("Auto")');
  await page.waitForSelector('[data-testid="auto-count-prompt"]');
  const started = await store(page, () => ({ active: globalThis.__KORVANEL_STORE__.getState().isAutoCountActive, target: globalThis.__KORVANEL_STORE__.getState().autoCountTargetMarkupId }));
  check("auto-count: \"Auto\" in the properties of the count starts it for that count", started.active && started.target === counted[0].id, JSON.stringify(started));
  await page.click('[data-testid="auto-count-prompt"] button:has-text("Cancel")');
  await waitFor(page, () => !globalThis.__KORVANEL_STORE__.getState().isAutoCountActive, null, "Cancel to end auto-count");

  // ---- batch rename: the title block of every sheet
  // Started from the page list's menu while a page of the other PDF is on screen.
  const before = await store(page, () => globalThis.__KORVANEL_STORE__.getState().currentProject.pageMetadata);
  await page.click('button[aria-label="Pages"]');
  await page.click('[data-testid="sidebar"] button[aria-label="Batch rename pages"] >> nth=0');
  await page.getByRole("menuitem", { name: "sheet_set_40.pdf", exact: true }).click();
  await page.waitForSelector('[data-testid="batch-rename-prompt"]');
  check("rename: the menu switches to the first page of the chosen PDF", (await currentPage(page)) === `${sheets}:0`, await currentPage(page));
  await pageShown(page);
  await sleep(200);
  let reads = 0;
  page.on("request", (r) => r.url().includes("/invoke/extract_region_text") && reads++);
  await dragWorld(page, [1250, 2090], [1780, 2290]);
  await page.waitForSelector('[data-testid="batch-rename-dialog"]');
  await waitFor(page, () => document.querySelector('[data-testid="batch-rename-progress"]')?.textContent === "100%", null, "the extraction to finish", 60000);
  const ready = await settle(() => page.$eval('[data-testid="batch-rename-ready"]', (e) => e.textContent), (text) => text === "38 / 40");
  check("rename: 38 of the 40 sheets have a name ready", ready === "38 / 40", ready);
  check("rename: one read per page, one pass", reads === 40, String(reads));
  await page.fill('input[aria-label="New name for page 10"]', "  Cover notes ");
  const label = await page.$eval('[data-testid="batch-rename-dialog"] .kv-dialog-footer button:last-child', (b) => b.textContent);
  check("rename: a typed name for an empty page makes it ready", label === "Apply 39 Names", label);
  await page.click('[data-testid="batch-rename-dialog"] .kv-dialog-footer button:last-child');
  await waitFor(page, () => !document.querySelector('[data-testid="batch-rename-dialog"]'), null, "the dialog to close");
  const after = await store(page, () => globalThis.__KORVANEL_STORE__.getState().currentProject.pageMetadata);
  const names = Array.from({ length: 40 }, (_, i) => after[`${sheets}:${i}`]?.name ?? null);
  const expected = names.map((_, i) => (i === 9 ? "Cover notes" : i === 24 ? (before[`${sheets}:24`]?.name ?? null) : `A-1${String(i + 1).padStart(2, "0")}`));
  check("rename: the names are applied trimmed; the page without text keeps its name", JSON.stringify(names) === JSON.stringify(expected), JSON.stringify(names));
  const list = await page.$$eval('[data-testid="pages-view"] .kv-page-button', (b) => b.map((x) => x.textContent));
  check("rename: the page list shows the new names", list.some((t) => t.includes("A-140")) && list.some((t) => t.includes("Cover notes")), JSON.stringify(list.slice(0, 12)));
  await page.screenshot({ path: path.join(outDir, "finding-rename.png") });

  // ---- batch rename on a set fed in turned several ways (/Rotate 90 90 0 180 270 90, one layout):
  // the box drawn over the title block of the sheet on screen names every sheet from its own.
  const turnedSet = await upload(page, "sheet_set_turned.pdf");
  const turns = [1, 1, 0, 2, 3, 1];
  const turnedBlock = (q) => {
    const [W, H, { x, y, w, h }] = [1836, 2376, { x: 1260, y: 2100, w: 510, h: 180 }];
    return [[x, y, w, h], [H - y - h, x, h, w], [W - x - w, H - y - h, w, h], [y, W - x - w, h, w]][q];
  };
  for (const drawnOn of [0, 2, 3]) {
    await goTo(page, `${turnedSet}:${drawnOn}`);
    await store(page, () => globalThis.__KORVANEL_STORE__.getState().setIsBatchRenameActive(true));
    await page.waitForSelector('[data-testid="batch-rename-prompt"]');
    const [x, y, w, h] = turnedBlock(turns[drawnOn]);
    await dragWorld(page, [x - 10, y - 10], [x + w + 10, y + h + 10]);
    await page.waitForSelector('[data-testid="batch-rename-dialog"]');
    await waitFor(page, () => document.querySelector('[data-testid="batch-rename-progress"]')?.textContent === "100%", null, "the turned set's extraction", 60000);
    const proposed = await page.$$eval('[data-testid="batch-rename-dialog"] input[aria-label^="New name for page"]', (b) => b.map((x) => x.value));
    check(`rename: a box drawn on the sheet turned ${turns[drawnOn] * 90} names each sheet of the turned set from its own title block`,
      JSON.stringify(proposed) === JSON.stringify(turns.map((_, i) => `A-20${i + 1}`)), JSON.stringify(proposed));
    await page.click('[data-testid="batch-rename-dialog"] .kv-dialog-footer button:first-child');
    await waitFor(page, () => !document.querySelector('[data-testid="batch-rename-dialog"]'), null, "the dialog to close");
  }
  check("no page errors", errors.length === 0, errors.join(" | "));
}, async () => {
  await shutDown(browser, host);
  rmSync(tmpDir, { recursive: true, force: true });
});
