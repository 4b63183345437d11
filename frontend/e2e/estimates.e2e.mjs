// Estimates in headless Chromium against korvanel-devhost:
//   node e2e/estimates.e2e.mjs <korvanel-devhost> <built front end> <fixture folder>
// A project with three priced counts in two groups: the estimates view shows their totals, "Export
// to CSV" writes the BOM and the header line, the wizard saves the company as the default, keeps
// the job in the project and writes Estimate-EST-77.pdf (read with pdftotext) and the workbook
// (read back with exceljs). The dev host answers no file dialog, so this page's save dialogs are
// answered with a path in the test's folder.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import ExcelJS from "exceljs";
import { checklist, launchChromium, runChecked, shutDown, startDevhost } from "./devhostRun.mjs";
import { answerFileDialogs, pageShown, settle, waitFor } from "./pageSteps.mjs";

const [devhostBin, distDir, fixtureDir] = process.argv.slice(2);
if (!devhostBin || !distDir || !fixtureDir) {
  console.error("usage: estimates.e2e.mjs <korvanel-devhost> <dist> <fixtures>");
  process.exit(2);
}
const tmpDir = mkdtempSync(path.join(os.tmpdir(), "korvanel-estimates-"));
const outDir = path.join(tmpDir, "out");
mkdirSync(outDir);
const checks = checklist("e2e estimates");
const { check } = checks;

// 10 x 12.50 + 2 x 7.25 = 139.50 electrical, 4 x 30 = 120 plumbing: 259.50.
const COUNTS = [
  { id: "c-outlets", name: "Outlets", count: 10, unitCost: 12.5, group: "Electrical" },
  { id: "c-fixtures", name: "Fixtures", count: 4, unitCost: 30, group: "Plumbing" },
  { id: "c-switches", name: "Switches", count: 2, unitCost: 7.25, group: "Electrical" },
];

let host;
let browser;
await runChecked(checks, async () => {
  const data = path.join(tmpDir, "data");
  host = await startDevhost(devhostBin, distDir, { XDG_DATA_HOME: data }, true);
  browser = await launchChromium();
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("console", (m) => m.type() === "error" && console.error(`[page] ${m.text()}`));
  await page.goto(host.url);
  await page.waitForSelector('[data-testid="app-layout"]', { timeout: 60000 });

  await page.evaluate(() => globalThis.__KORVANEL_STORE__.getState().createProject("Estimate Job"));
  const added = await page.evaluate((p) => globalThis.__KORVANEL_STORE__.getState().uploadPdfs([{ path: p, name: "letter.pdf" }]), path.join(fixtureDir, "letter.pdf"));
  check("a PDF is added", added.ok, JSON.stringify(added));
  await pageShown(page);
  await page.evaluate((counts) => {
    const s = globalThis.__KORVANEL_STORE__.getState();
    for (const c of counts) {
      s.addMarkup({ id: c.id, type: "count", pageId: s.currentPageId, paths: [[{ x: 10, y: 10 }]], properties: { name: c.name, count: c.count, unitCost: c.unitCost, group: c.group, color: "#f00" } });
    }
  }, COUNTS);
  // The save dialogs answer a path in the test's folder under the proposed name.
  await answerFileDialogs(page, outDir);

  await page.click('nav[aria-label="Views"] button[aria-label="Estimates"]');
  await page.waitForSelector('[data-testid="estimates-table"]', { timeout: 30000 });
  const summary = await page.textContent('[data-testid="estimates-summary"]');
  check("summary: project, 3 items and the grand total", summary === "Estimate Job • 3 items • Grand Total: $259.50", summary);
  const groups = await page.$$eval('[data-testid="estimate-group"]', (rows) => rows.map((r) => r.textContent));
  check("group rows with counts and sums", groups.length === 2 && groups[0].includes("ELECTRICAL (2)") && groups[0].includes("$139.50") && groups[1].includes("PLUMBING (1)") && groups[1].includes("$120.00"), JSON.stringify(groups));
  const collapsed = await page.evaluate(() => globalThis.__KORVANEL_STORE__.getState().sidebarCollapsed);
  check("opening the view collapses the sidebar", collapsed === true);

  await page.click('button:has-text("Export to CSV")');
  const csvPath = path.join(outDir, "Estimate Job_Estimates.csv");
  // Written once its last row is in: the file is whole when it ends in the third row.
  const csv = await settle(() => (existsSync(csvPath) ? readFileSync(csvPath) : Buffer.alloc(0)), (bytes) => bytes.toString("utf8").split("\n").length >= 4);
  check("CSV: starts with EF BB BF", csv[0] === 0xef && csv[1] === 0xbb && csv[2] === 0xbf, csv.subarray(0, 3).toString("hex"));
  const csvLines = csv.subarray(3).toString("utf8").split("\n");
  check("CSV: the header line of the shown columns and the rows", csvLines[0] === "Group,Name,Quantity,Unit,Unit Price,Total" && csvLines[1] === "Electrical,Outlets,10,ea,12.5,125" && csvLines.length === 4, JSON.stringify(csvLines));

  // First opening: no stored company, so Business Info.
  await page.click('button:has-text("Prepare Estimate/Quote")');
  await page.waitForSelector('[data-testid="estimate-wizard"] h2:has-text("Business Info")', { timeout: 30000 });
  await page.fill('[aria-label="Company Name"]', "Acme Builders");
  await page.fill('[aria-label="Phone"]', "555-0199");
  await page.click('[data-testid="estimate-wizard"] button:has-text("Continue")');
  await page.waitForSelector('[data-testid="estimate-wizard"] h2:has-text("Job Details")', { timeout: 30000 });
  const settingsFile = path.join(data, "com.korvanel.app", "settings.json");
  const storedSettings = () => {
    try {
      return JSON.parse(readFileSync(settingsFile, "utf8"));
    } catch {
      return {}; // not written yet
    }
  };
  const settings = await settle(storedSettings, (st) => "est.co.name" in st);
  check("Save as Default stores the company keys", settings["est.co.name"] === "Acme Builders" && settings["est.co.phone"] === "555-0199" && settings["est.co.tax"] === "0" && !("est.co.logo.path" in settings), JSON.stringify(settings));
  await page.fill('[aria-label="Estimate #"]', "EST-77");
  await page.fill('[aria-label="Client Name"]', "Jane Client");
  await page.fill('[aria-label="Project Description"]', "Kitchen rewire");
  // A stray click beside the wizard keeps it open with what was typed.
  await page.mouse.click(5, 5);
  const kept = await page.evaluate(() => document.querySelector('[data-testid="estimate-wizard"] [aria-label="Client Name"]')?.value ?? null);
  check("a click outside the wizard keeps it open with the typed details", kept === "Jane Client", String(kept));
  await page.click('[data-testid="estimate-wizard"] button:has-text("Continue")');
  await page.waitForSelector('[data-testid="estimate-wizard"] h2:has-text("Export Estimate")', { timeout: 30000 });
  const job = await page.evaluate(() => globalThis.__KORVANEL_STORE__.getState().currentProject.jobInfo);
  check("the job details are kept in the project", job?.estimateNumber === "EST-77" && job.clientName === "Jane Client", JSON.stringify(job));

  await page.click('button:has-text("Export Professional PDF")');
  await waitFor(page, () => !document.querySelector('[data-testid="estimate-wizard"]'), null, "the wizard to close after the PDF", 30000);
  const pdfPath = path.join(outDir, "Estimate-EST-77.pdf");
  const text = existsSync(pdfPath) ? execFileSync("pdftotext", ["-layout", pdfPath, "-"], { encoding: "utf8" }) : "";
  const lower = text.toLowerCase();
  const missing = ["Acme Builders", "Jane Client", "Kitchen rewire", "EST-77", "Electrical", "Plumbing", "Outlets", "259.50"].filter((t) => !lower.includes(t.toLowerCase()));
  check("PDF Estimate-EST-77.pdf shows company, job, groups and grand total", existsSync(pdfPath) && missing.length === 0, `missing ${missing.join(", ")}\n${text.slice(0, 800)}`);

  // Second opening: the company is known, so the wizard starts at the job, with the saved number.
  await page.click('button:has-text("Prepare Estimate/Quote")');
  await page.waitForSelector('[data-testid="estimate-wizard"] h2:has-text("Job Details")', { timeout: 30000 });
  const number = await page.inputValue('[aria-label="Estimate #"]');
  check("reopened: starts at Job Details with the project's estimate number", number === "EST-77", number);
  await page.click('[data-testid="estimate-wizard"] button:has-text("Continue")');
  await page.click('button:has-text("Export Excel Template")');
  await waitFor(page, () => !document.querySelector('[data-testid="estimate-wizard"]'), null, "the wizard to close after the workbook", 30000);
  const xlsxPath = path.join(outDir, "Estimate-EST-77.xlsx");
  let total = null;
  let sheet = null;
  if (existsSync(xlsxPath)) {
    const wb = new ExcelJS.Workbook();
    await wb.xlsx.readFile(xlsxPath);
    const ws = wb.getWorksheet("Estimate");
    sheet = ws?.name;
    ws?.eachRow((row) => {
      if (row.getCell(4).value === "TOTAL:") total = row.getCell(5).value;
    });
  }
  check("workbook Estimate-EST-77.xlsx holds the same grand total", sheet === "Estimate" && total === 259.5, `${sheet} ${total}`);
  // A second reader: Debian's openpyxl (the system Python, not one on PATH).
  const openpyxl = existsSync(xlsxPath)
    ? execFileSync("/usr/bin/python3", ["-c", `import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["Estimate"]
print(next(r[4].value for r in ws.iter_rows() if r[3].value == "TOTAL:"), ws["E17"].number_format)`, xlsxPath], { encoding: "utf8" }).trim()
    : "";
  check("openpyxl reads the workbook: the grand total and the money format", openpyxl === '259.5 "$"#,##0.00;[Red]-"$"#,##0.00', openpyxl);

  // A logo saved as the default, then a second one chosen with "Save as Default" off: the stored
  // logo and the settings stay byte-identical, the estimate uses the new one, and it goes with the wizard.
  const appData = path.join(data, "com.korvanel.app");
  const logoDir = path.join(appData, "estimate-assets");
  const sha = (file) => (existsSync(file) ? createHash("sha256").update(readFileSync(file)).digest("hex") : "none");
  const toBusinessInfo = async (logo) => {
    await page.evaluate((p) => (globalThis.__E2E_OPEN_PATH__ = p), logo);
    await page.click('button:has-text("Prepare Estimate/Quote")');
    await page.waitForSelector('[data-testid="estimate-wizard"] h2:has-text("Job Details")', { timeout: 30000 });
    await page.click('[data-testid="estimate-wizard"] button:has-text("Back")');
    await page.waitForSelector('[data-testid="estimate-wizard"] h2:has-text("Business Info")', { timeout: 30000 });
    const before = await page.getAttribute('[data-testid="company-logo"]', "data-logo-path");
    await page.click('[data-testid="company-logo"] button:has-text("' + (before ? "Replace" : "Add") + '")');
    // The import is done once the box names a new pending logo and shows it.
    await waitFor(page, (was) => {
      const box = document.querySelector('[data-testid="company-logo"]');
      return box?.dataset.logoPath !== was && box?.dataset.logoPath.includes("/wizard-logo-") && box.querySelector("img")?.complete;
    }, before, "the logo import");
  };
  await toBusinessInfo(path.join(fixtureDir, "logo.png"));
  await page.click('[data-testid="estimate-wizard"] button:has-text("Continue")');
  await page.waitForSelector('[data-testid="estimate-wizard"] h2:has-text("Job Details")', { timeout: 30000 });
  const storedLogo = path.join(logoDir, "company-logo.png");
  const withLogo = await settle(storedSettings, (st) => "est.co.logo.path" in st);
  check("Save as Default with a logo: the stored logo and its keys", existsSync(storedLogo) && withLogo["est.co.logo.path"] === storedLogo && withLogo["est.co.logo.width"] === "240" && withLogo["est.co.logo.height"] === "96" && readdirSync(logoDir).length === 1, JSON.stringify({ withLogo, files: readdirSync(logoDir) }));
  await page.keyboard.press("Escape");
  await waitFor(page, () => !document.querySelector('[data-testid="estimate-wizard"]'), null, "the wizard to close");

  const logoSum = sha(storedLogo);
  const settingsBytes = readFileSync(path.join(appData, "settings.json"), "utf8");
  await toBusinessInfo(path.join(fixtureDir, "bench_scan_11.png"));
  await page.click('[data-testid="estimate-wizard"] button[aria-label="Save as Default"]');
  await page.click('[data-testid="estimate-wizard"] button:has-text("Continue")');
  await page.waitForSelector('[data-testid="estimate-wizard"] h2:has-text("Job Details")', { timeout: 30000 });
  const pending = readdirSync(logoDir).filter((f) => f.startsWith("wizard-logo-"));
  check("Save as Default off: stored logo and settings unchanged, the new logo kept aside", sha(storedLogo) === logoSum && readFileSync(path.join(appData, "settings.json"), "utf8") === settingsBytes && pending.length === 1, JSON.stringify(readdirSync(logoDir)));
  await page.click('[data-testid="estimate-wizard"] button:has-text("Continue")');
  await page.click('button:has-text("Export Professional PDF")');
  await waitFor(page, () => !document.querySelector('[data-testid="estimate-wizard"]'), null, "the wizard to close after the PDF", 30000);
  const images = execFileSync("pdfimages", ["-list", pdfPath], { encoding: "utf8" });
  check("the estimate carries the logo chosen for it", /\b1700\s+2200\b/.test(images), images);
  // The pending logo is removed after the wizard has closed: wait for that, not a fixed time.
  const leftLogos = await settle(() => readdirSync(logoDir), (files) => files.join() === "company-logo.png");
  check("the unsaved logo goes with the wizard; the stored one stays", leftLogos.join() === "company-logo.png" && sha(storedLogo) === logoSum, JSON.stringify(leftLogos));

  // A row click opens the sidebar on the properties of the row's markups.
  await page.click('[data-testid="estimate-row"]:has-text("Fixtures")');
  const picked = await settle(
    () => page.evaluate(() => {
      const s = globalThis.__KORVANEL_STORE__.getState();
      return { view: s.sidebarView, collapsed: s.sidebarCollapsed, selected: s.selectedMarkupIds };
    }),
    (p) => p.view === "properties" && !p.collapsed,
  );
  check("a row click shows its markup's properties", picked.view === "properties" && !picked.collapsed && picked.selected.join() === "c-fixtures", JSON.stringify(picked));
  check("no page errors", errors.length === 0, errors.join("\n"));
}, async () => {
  await shutDown(browser, host);
  rmSync(tmpDir, { recursive: true, force: true });
});
