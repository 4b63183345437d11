// Pricing in headless Chromium against korvanel-devhost:
//   node e2e/pricing.e2e.mjs <korvanel-devhost> <built front end> <fixture folder> <output folder>
// A fresh start with two user templates on disk saves a third without losing them; the library
// drywall template is chosen in the templates view and a 10' x 20' area drawn at 1/4" = 1'0";
// the takeoff table and the properties panel show the numbers worked out by hand below.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { checklist, launchChromium, runChecked, shutDown, startDevhost } from "./devhostRun.mjs";
import { clickWorld, pageShown, settle, sleep, waitFor } from "./pageSteps.mjs";

const [devhostBin, distDir, fixtureDir, outDir] = process.argv.slice(2);
if (!devhostBin || !distDir || !fixtureDir || !outDir) {
  console.error("usage: pricing.e2e.mjs <korvanel-devhost> <dist> <fixtures> <output>");
  process.exit(2);
}
mkdirSync(outDir, { recursive: true });
const tmpDir = mkdtempSync(path.join(os.tmpdir(), "korvanel-pricing-"));
const checks = checklist("e2e pricing");
const { check } = checks;

// 10' x 20' = 200 ft² with the drywall template: 200 x 1.12 / 32 = 7 sheets exactly (the item's
// formula), at $1.25 = $8.75. Sub-items: 7 sheets x 15.99 = 111.93; roundup(7 x 32 / 150) = 2 screw
// boxes x 9.49 = 18.98; roundup(roundup(200 / 32) x 4 / 75) = 1 tape roll, 7.99; roundup(200 / 100)
// = 2 compound boxes x 18.99 = 37.98; roundup(200 / 100 x 2 / 8) = 1 corner bead piece, 4.25.
const EXPECTED = { value: "7.00 ft²", unitPrice: "$1.25", total: "$8.75" };

const store = (page, fn, arg) => page.evaluate(fn, arg);
const userTemplate = (id) => ({ id, name: `Stored ${id}`, toolType: "linear", properties: { name: id, unit: "ft", unitCost: 2, group: "Mine" }, category: "Mine" });

let host;
let browser;
await runChecked(checks, async () => {
  const data = path.join(tmpDir, "data");
  const appData = path.join(data, "com.korvanel.app");
  mkdirSync(appData, { recursive: true });
  const templatesFile = path.join(appData, "templates.json");
  writeFileSync(templatesFile, JSON.stringify([userTemplate("u1"), userTemplate("u2")]));
  host = await startDevhost(devhostBin, distDir, { XDG_DATA_HOME: data }, true);
  browser = await launchChromium();
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(host.url);
  await page.waitForSelector('[data-testid="app-layout"]', { timeout: 20000 });

  // Saving a template before the templates view was ever opened keeps the two on disk.
  await store(page, () => globalThis.__KORVANEL_STORE__.getState().addTemplate({ id: "t3", name: "Third", toolType: "area", properties: { group: "Walls" } }));
  const saved = JSON.parse(readFileSync(templatesFile, "utf8"));
  check("save as template on a fresh start: the file holds 3 templates", saved.length === 3 && saved.map((t) => t.id).join() === "u1,u2,t3", JSON.stringify(saved));

  await store(page, () => globalThis.__KORVANEL_STORE__.getState().createProject("Pricing Job"));
  const added = await store(page, (p) => globalThis.__KORVANEL_STORE__.getState().uploadPdfs([{ path: p, name: "letter.pdf" }]), path.join(fixtureDir, "letter.pdf"));
  check("a PDF is added", added.ok, JSON.stringify(added));
  await pageShown(page);

  // The scale selector sits in the bottom panel's header.
  const selectorInPanel = await page.$('[data-testid="bottom-panel"] [data-testid="scale-selector"]');
  const selectorInTopBar = await page.$('[data-testid="title-bar"] [data-testid="scale-selector"]');
  check("the scale selector is in the bottom panel, not the top bar", selectorInPanel !== null && selectorInTopBar === null);
  await page.click('[data-testid="scale-selector"]');
  await page.getByRole("menuitem", { name: `1/4" = 1'0"`, exact: true }).click();

  await page.click('nav[aria-label="Views"] button[aria-label="Templates"]');
  await page.waitForSelector('[data-testid="template-card"][data-template-id="tpl-area-drywall-001"]', { timeout: 10000 });
  const cards = await page.$$eval('[data-testid="template-card"]', (c) => c.map((x) => x.dataset.templateId));
  check("templates view: the six library templates, then the user's three", cards.join() === "tpl-area-flooring-001,tpl-linear-baseboard-001,tpl-area-drywall-001,tpl-linear-pipe-001,tpl-count-outlets-001,tpl-area-roofing-001,u1,u2,t3", cards.join());
  const footer = await page.textContent('[data-testid="template-picker"] footer');
  check("picker footer counts built-in and cloud templates", footer.includes("Built-in: 6") && footer.includes("Cloud: 0"), footer);
  await page.click('[data-template-id="tpl-area-drywall-001"] button:has-text("Use Template")');
  const afterUse = await store(page, () => {
    const s = globalThis.__KORVANEL_STORE__.getState();
    return { tool: s.activeTool, view: s.sidebarView, name: s.toolDefaults.area.name };
  });
  check("Use Template: the area tool with the template as its defaults", afterUse.tool === "area" && afterUse.view === "properties" && afterUse.name === "Drywall Coverage", JSON.stringify(afterUse));

  // The page view comes back in place of the templates view. 540 x 1080 world units at 54 a foot
  // is 10' x 20': with snapping off and a view that puts world units in multiples of 4 on whole
  // pixels, the clicks land on exactly those points.
  await pageShown(page);
  await store(page, () => {
    const s = globalThis.__KORVANEL_STORE__.getState();
    s.setSnapEnabled(false);
    const box = document.querySelector('[data-testid="page-surface"]').getBoundingClientRect();
    globalThis.__KORVANEL_PAGE_CANVAS__.setView({ scale: 0.25, x: Math.ceil(box.left) - box.left, y: Math.ceil(box.top) - box.top });
  });
  await sleep(150);
  await clickWorld(page, [[300, 300], [840, 300], [840, 1380], [300, 1380]]);
  await page.keyboard.press("Enter");
  const rows = await settle(
    () => page.$$eval('[data-testid="takeoff-table"] tbody tr', (trs) => trs.map((tr) => [...tr.querySelectorAll("td")].map((td) => td.textContent.trim()))),
    (list) => list.some((cells) => cells.includes("Drywall Coverage") && cells.includes(EXPECTED.total)),
  );
  const row = rows.find((cells) => cells.includes("Drywall Coverage")) ?? [];
  check("takeoff table: the group row of the template's group", rows.some((cells) => cells.join(" ").includes("Drywall & Carpentry (1)")), JSON.stringify(rows));
  check(`takeoff table: ${EXPECTED.value}, ${EXPECTED.unitPrice}, ${EXPECTED.total}`, row.includes(EXPECTED.value) && row.includes(EXPECTED.unitPrice) && row.includes(EXPECTED.total), JSON.stringify(row));
  const header = await page.textContent('[data-testid="takeoff-table"] header');
  check("takeoff header: one markup and the active tool", header.includes("1 Markups") && header.includes("Area"), header);
  const markup = await store(page, () => {
    const s = globalThis.__KORVANEL_STORE__.getState();
    return s.currentProject.markups[s.currentPageId].find((m) => m.type === "area");
  });
  check("the drawn area measures 200 ft² exactly", markup?.properties.value === 540 * 1080, String(markup?.properties.value));
  check("the drawn area carries the template's sub-items", markup?.properties.subItems?.length === 5 && markup.properties.formula?.startsWith("roundup("), JSON.stringify(markup?.properties).slice(0, 300));
  await page.screenshot({ path: path.join(outDir, "pricing-table.png") });

  // The table's own controls: sorting, a hidden column shown, a column moved, a group collapsed.
  const headers = () => page.$$eval('[data-testid="takeoff-table"] thead th', (ths) => ths.map((th) => th.textContent));
  await page.click('[data-testid="takeoff-table"] thead th:has-text("Value")');
  const ascending = await headers();
  await page.click('[data-testid="takeoff-table"] thead th:has-text("Value")');
  const descending = await headers();
  check("sorting: the header ends in ↑, then ↓", ascending.includes("Value ↑") && descending.includes("Value ↓"), JSON.stringify([ascending, descending]));
  await page.click('[data-testid="takeoff-table"] button:has-text("Columns")');
  await page.getByRole("menuitemcheckbox", { name: "Type" }).click();
  await page.click('button[aria-label="Move Value left"]');
  await page.keyboard.press("Escape");
  const arranged = await headers();
  check("columns: Type shown after Name, then Value moved before it", arranged.slice(0, 4).join("|") === "Color|Name|Value ↓|Type", JSON.stringify(arranged));
  await page.click('[data-testid="takeoff-table"] tr.kv-takeoff-group');
  const collapsed = await page.$$eval('[data-testid="takeoff-table"] tbody tr', (trs) => trs.length);
  const stored = await store(page, () => globalThis.__KORVANEL_STORE__.getState().markupListGroupsExpanded);
  await page.click('[data-testid="takeoff-table"] tr.kv-takeoff-group');
  const expanded = await page.$$eval('[data-testid="takeoff-table"] tbody tr', (trs) => trs.length);
  check("groups: a click collapses and expands, kept in the store", collapsed === 1 && expanded === 2 && stored["Drywall & Carpentry"] === false, JSON.stringify({ collapsed, expanded, stored }));
  // Escape closed the menu and cleared the selection; a click on the row selects the area alone.
  await store(page, () => globalThis.__KORVANEL_STORE__.getState().setSelectedMarkupIds([]));
  await page.click('[data-testid="takeoff-table"] tr.kv-takeoff-row');
  const reselected = await store(page, () => globalThis.__KORVANEL_STORE__.getState().selectedMarkupIds);
  check("a row click selects its markup alone", reselected.length === 1 && reselected[0] === markup.id, JSON.stringify(reselected));

  // The properties panel shows the drawn area: the formula's result and the bill of materials.
  await page.waitForSelector('[data-testid="properties-panel"] [data-testid="formula-preview"]', { timeout: 5000 });
  const preview = await page.textContent('[data-testid="properties-panel"] [data-testid="formula-preview"]');
  check("properties: the formula previews 7.00 ft²", preview.trim() === "✓ 7.00 ft²", preview);
  await page.click('[data-testid="properties-panel"] [role="tab"]:has-text("BOM")');
  const bom = await page.$$eval('[data-testid="sub-item-list"] .kv-sub-item', (rows) => rows.map((r) => r.textContent));
  check("properties: the sub-items with their quantities", bom.length === 5 && bom[0].includes("Drywall Sheets (4x8)") && bom[0].includes("7 sheet") && bom[0].includes("$15.99/sheet"), JSON.stringify(bom));

  // A slider drag writes once, on release, however many steps the pointer takes.
  await page.click('[data-testid="properties-panel"] [role="tab"]:has-text("General")');
  await page.click('[data-testid="properties-panel"] [role="tab"]:has-text("Style")');
  await store(page, (id) => {
    globalThis.__alphaWrites = [];
    globalThis.__KORVANEL_STORE__.subscribe((now, before) => {
      const find = (s) => Object.values(s.currentProject?.markups ?? {}).flat().find((m) => m.id === id);
      const a = find(now)?.properties.alpha;
      if (a !== find(before)?.properties.alpha) globalThis.__alphaWrites.push(a);
    });
  }, markup.id);
  const track = await page.$('[data-testid="properties-panel"] .kv-slider[aria-label="Transparency"]');
  const box = await track.boundingBox();
  const thumb = await page.$('[data-testid="properties-panel"] .kv-slider[aria-label="Transparency"] [role="slider"]');
  const start = await thumb.boundingBox();
  await page.mouse.move(start.x + start.width / 2, start.y + start.height / 2);
  await page.mouse.down();
  for (let i = 1; i <= 10; i++) await page.mouse.move(box.x + (box.width * (40 + i * 4)) / 100, box.y + box.height / 2);
  await page.mouse.up();
  const writes = await store(page, () => globalThis.__alphaWrites);
  const badge = await page.textContent('[data-testid="properties-panel"] .kv-slider-field .kv-badge');
  check("transparency drag: one write on release, matching the badge", writes.length === 1 && `${Math.round(writes[0] * 100)}%` === badge.trim() && writes[0] > 0.7, JSON.stringify({ writes, badge }));

  // Template files: a rejected one and an accepted one, with their messages.
  await page.click('nav[aria-label="Views"] button[aria-label="Templates"]');
  await page.waitForSelector('[data-testid="templates-view"]');
  await page.setInputFiles('[data-testid="template-import-input"]', { name: "bad.json", mimeType: "application/json", buffer: Buffer.from('{"id": "x", "name": "No properties", "toolType": "area"}') });
  await page.waitForSelector("text=Could not import template", { timeout: 5000 });
  const imported = { id: "imp-1", name: "Imported Wall", toolType: "linear", properties: { unitCost: "9", formula: "qty * 2", group: "Imported" } };
  await page.setInputFiles('[data-testid="template-import-input"]', { name: "wall.template.json", mimeType: "application/json", buffer: Buffer.from(JSON.stringify(imported)) });
  await page.waitForSelector("text=Template imported", { timeout: 5000 });
  const importedCard = await page.textContent('[data-template-id="imp-1"]');
  const afterImport = JSON.parse(readFileSync(templatesFile, "utf8"));
  const storedImport = afterImport.find((t) => t.id === "imp-1");
  check("import: a good file is added and saved without its bad price", importedCard.includes("Imported Wall") && storedImport && !("unitCost" in storedImport.properties) && storedImport.properties.formula === "qty * 2", JSON.stringify(storedImport));
  await store(page, () => globalThis.__KORVANEL_STORE__.getState().setSidebarView("properties"));
  await pageShown(page);

  // Choose Template for the selection: only area templates, applied to the drawn area.
  await page.click('[data-testid="properties-panel"] button:has-text("Choose Template")');
  await page.waitForSelector('[data-testid="templates-view"]');
  const heading = await page.textContent('[data-testid="templates-view"] header');
  check("selection mode: area templates only", heading.includes("Choose area Template") && heading.includes("4 compatible templates available"), heading);
  await page.click('[data-template-id="tpl-area-flooring-001"] button:has-text("Apply to Selection")');
  await page.waitForSelector("text=Template applied to 1 item", { timeout: 5000 });
  await pageShown(page);
  const floor = await page.$$eval('[data-testid="takeoff-table"] tbody tr', (trs) => trs.map((tr) => [...tr.querySelectorAll("td")].map((td) => td.textContent.trim())));
  const floorRow = floor.find((cells) => cells.includes("Flooring Area")) ?? [];
  // 200 ft² + 10 % waste = 220 ft² at $8.50 = $1,870.00.
  check("flooring applied: 220.00 ft², $8.50, $1,870.00", floorRow.includes("220.00 ft²") && floorRow.includes("$8.50") && floorRow.includes("$1,870.00"), JSON.stringify(floor));

  // Save as Template from the panel adds a fourth template to the file.
  await page.click('[data-testid="properties-panel"] button[aria-label="Save as Template"]');
  await page.fill('[data-testid="save-template-dialog"] input', "My Floor");
  await page.click('[data-testid="save-template-dialog"] button:has-text("Save")');
  await waitFor(page, () => !document.querySelector('[data-testid="save-template-dialog"]'), null, "the dialog to close");
  const four = JSON.parse(readFileSync(templatesFile, "utf8"));
  const mine = four.find((t) => t.name === "My Floor");
  check("save as template: the file holds 5, the new one without per-markup keys", four.length === 5 && mine?.toolType === "area" && !("value" in mine.properties) && mine.properties.unitCost === 8.5, JSON.stringify(four.map((t) => t.name)));
  // Text typed into a field is written even when the selection changes before the field is left.
  await page.click('[data-testid="properties-panel"] [role="tab"]:has-text("General")');
  await page.click('[data-testid="properties-panel"] [role="tab"]:has-text("Properties")');
  await page.fill('[data-testid="properties-panel"] input[aria-label="Name"]', "Typed Name");
  await store(page, () => globalThis.__KORVANEL_STORE__.getState().setSelectedMarkupIds([]));
  const typed = await store(page, (id) => {
    const s = globalThis.__KORVANEL_STORE__.getState();
    return s.currentProject.markups[s.currentPageId].find((m) => m.id === id).properties.name;
  }, markup.id);
  check("a name typed and left by a selection change is kept", typed === "Typed Name", typed);
  check("no page errors", errors.length === 0, errors.join(" | "));
}, async () => {
  await shutDown(browser, host);
  rmSync(tmpDir, { recursive: true, force: true });
});
