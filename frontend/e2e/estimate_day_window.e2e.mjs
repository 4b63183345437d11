// An estimator's day in the real window, with real X pointer and key input (xdotool under
// xvfb-run): two plan sheets drawn by gnuplot (cad_clinic_plans.pdf: 1/8" = 1'-0" on tabloid and
// 1:50 on A3) are calibrated with the mouse on their dimension strings, areas (one with a stair
// well cut out), runs, segments and counts are taken off with clicks, priced (waste, mark-up, tax,
// a formula over variables, sub-items that refer to each other, no quantity, large and tiny
// figures, imperial and metric units, names with quotes, commas, a line break and non-Latin text),
// and the CSV, the estimate PDF and the workbook are checked against figures worked out by hand
// from the drawing; then a rename, a new price, a deletion undone and a deletion are exported
// again, and a 203-item estimate runs over pages with the column header on each.
//   node e2e/estimate_day_window.e2e.mjs <korvanel> <fixture folder>
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync } from "node:fs";
import path from "node:path";
import ExcelJS from "exceljs";
import { ANSWER_DIALOGS, clickTaken, keysTaken, runWindowTest, screenPlace, until, xdotool } from "./webdriver.mjs";

await runWindowTest("estimate day window", "<korvanel> <fixtures>", async ({ args: [, fixtureDir], work, app, check }) => {
  const OUT = path.join(work, "out");
  mkdirSync(OUT);
  const plans = path.join(fixtureDir, "cad_clinic_plans.pdf");
  const S = (expr, ...args) => app.script(`const s = globalThis.__KORVANEL_STORE__.getState(); return (${expr});`, ...args);
  const pages = await app.script(
    `const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().createProject("Maple Street Clinic");
    await s().uploadPdfs([{ path: arguments[0], name: "plans.pdf" }]);
    const id = s().currentProject.pdfs[0].id;
    return [id + ":0", id + ":1"];`, plans);
  const show = async (pageId, dy = 0) => {
    const o = await app.script(`const pageId = arguments[0];
      const s = () => globalThis.__KORVANEL_STORE__.getState();
      s().setCurrentPageId(pageId);
      const shown = () => { const c = globalThis.__KORVANEL_PAGE_CANVAS__; return c && c.shownPage() === pageId && !c.isLoading(); };
      for (const end = Date.now() + 60000; Date.now() < end && !shown(); ) await new Promise((r) => setTimeout(r, 50));
      const box = document.querySelector('[data-testid="page-surface"]').getBoundingClientRect();
      const view = { scale: 0.25, x: Math.ceil(box.left) - box.left + 20, y: Math.ceil(box.top) - box.top + 20 - arguments[1] };
      globalThis.__KORVANEL_PAGE_CANVAS__.setView(view);
      return { x: window.screenX + box.left + view.x, y: window.screenY + box.top + view.y, w: box.width, h: box.height };`, pageId, dy);
    return (wx, wy) => [Math.round(o.x + wx * 0.25), Math.round(o.y + wy * 0.25)];
  };
  const key = (...keys) => keysTaken(app.sync, ...keys);
  const click = (p, what, opts) => clickTaken(app.sync, p, what, opts);
  const place = (sel, text) => screenPlace(app, sel, text);

  // Sheet A-101 at 1/8" = 1'-0": feet to world units (3 per point), the building's corner at (432, 1728).
  let at = await show(pages[0]);
  const ft = (fx, fy) => at(432 + 27 * fx, 1728 - 27 * fy);
  // calibrate on the 80'-0" dimension string
  await click(await place("button.kv-scale-button"), "the scale button");
  await click(await place('[role="menuitem"]', "Calibrate Scale"), "Calibrate Scale");
  await click(ft(0, 52), "calibration start");
  await click(ft(80, 52), "calibration end");
  await until(app, `return document.activeElement === document.querySelector('[data-testid="calibration-dialog"] input')`, "the calibration dialog's field");
  xdotool("type", "--delay", 60, "80");
  await new Promise((r) => setTimeout(r, 300));
  await click(await place('[data-testid="calibration-dialog"] button', "Apply Calibration"), "Apply Calibration");
  const scale = await S(`s.getPageScale(arguments[0]).pixelsPerFoot`, pages[0]);
  check("A-101 calibrated on its 80'-0\" string: 27 world units a foot (1/8\" = 1'-0\" at 3 a point)", scale === 27, String(scale));
  const page = (pid) => S(`s.currentProject.markups[arguments[0]] ?? []`, pid);
  const count = async (pid) => (await page(pid)).length;
  // A ring or a run by real clicks; Enter ends it.
  const draw = async (pid, tool, points, { finish = "Return" } = {}) => {
    const before = await count(pid);
    xdotool("mousemove", "--sync", ...points[0]);
    await key(tool);
    for (const [i, p] of points.entries()) await click(p, `${tool} point ${i}`);
    if (finish) await key(finish);
    await until(app, `return (globalThis.__KORVANEL_STORE__.getState().currentProject.markups[arguments[0]] ?? []).length > arguments[1]`, `markup ${tool}`, [pid, before]);
    await key("Escape");
    const list = await page(pid);
    return list[list.length - 1];
  };
  const rect = (x0, y0, x1, y1) => [ft(x0, y0), ft(x1, y0), ft(x1, y1), ft(x0, y1)];
  const made = [];
  const office = await draw(pages[0], "1", rect(0, 0, 32, 48));
  made.push(office);
  // the stair well cut out of the office floor: select it, X, its ring
  await S(`s.setSelectedMarkupIds([arguments[0]])`, office.id);
  await new Promise((r) => setTimeout(r, 200));
  xdotool("mousemove", "--sync", ...ft(8, 28));
  await key("x");
  for (const [i, p] of rect(8, 28, 20, 36).entries()) await click(p, `cut-out point ${i}`);
  await key("Return");
  await new Promise((r) => setTimeout(r, 500));
  await key("Escape");
  const officeAfter = (await page(pages[0])).find((k) => k.id === office.id);
  check("the office floor keeps the stair well as a cut-out: 32' x 48' less 12' x 8' = 1,440 ft²", officeAfter.paths.length === 2 && officeAfter.properties.value === 1440 * 729, JSON.stringify(officeAfter.properties.value));
  made.push(await draw(pages[0], "1", rect(32, 24, 80, 48)));
  made.push(await draw(pages[0], "1", rect(32, 0, 80, 24)));
  made.push(await draw(pages[0], "1", rect(0, 0, 80, 48)));
  made.push(await draw(pages[0], "2", [ft(0, 0), ft(80, 0), ft(80, 48), ft(0, 48), ft(0, 0)]));
  made.push(await draw(pages[0], "2", [ft(32, 0), ft(32, 48)]));
  made.push(await draw(pages[0], "2", [ft(32, 24), ft(80, 24)]));
  made.push(await draw(pages[0], "3", [ft(0, 48), ft(32, 48)], { finish: null }));
  made.push(await draw(pages[0], "3", [ft(80, 0), ft(80, 24)], { finish: null }));
  made.push(await draw(pages[0], "4", [ft(32, 8), ft(44, 24), ft(60, 48)]));
  made.push(await draw(pages[0], "4", [ft(8, 8), ft(24, 8), ft(8, 20), ft(24, 20), ft(48, 12), ft(64, 12)]));
  const sheet1 = (await page(pages[0])).map((k) => [k.type, k.type === "count" ? k.properties.count : k.properties.value / 27 ** (k.type === "area" ? 2 : 1)]);
  const taken = [["area", 1440], ["area", 1152], ["area", 1152], ["area", 3840], ["linear", 256], ["linear", 48], ["linear", 48], ["segment", 32], ["segment", 24], ["count", 3], ["count", 6]];
  check("A-101 taken off by clicks: areas, runs, segments and counts in feet as drawn", JSON.stringify(sheet1) === JSON.stringify(taken), JSON.stringify(sheet1));
  // Sheet S-201 at 1:50 on A3: metres to world units (paper millimetres x 72 / 25.4 x 3).
  at = await show(pages[1], 100);
  const MM = (72 / 25.4) * 3;
  const m = (x, y) => at((40 + 20 * x) * MM, (297 - (60 + 20 * y)) * MM);
  await click(await place("button.kv-scale-button"), "the scale button");
  await click(await place('[role="menuitem"]', "Calibrate Scale"), "Calibrate Scale");
  await click(m(0, 9), "calibration start");
  await click(m(12, 9), "calibration end");
  await until(app, `return !!document.querySelector('[data-testid="calibration-dialog"] input')`, "the calibration dialog");
  await click(await place('[data-testid="calibration-dialog"] [role="radio"]', "Meters"), "Meters");
  await click(await place('[data-testid="calibration-dialog"] input'), "the distance field");
  xdotool("type", "--delay", 60, "12");
  await new Promise((r) => setTimeout(r, 300));
  await click(await place('[data-testid="calibration-dialog"] button', "Apply Calibration"), "Apply Calibration");
  const scale2 = await S(`s.getPageScale(arguments[0]).pixelsPerFoot`, pages[1]);
  const trueScale = (240 * MM) / (12 / 0.3048);
  check("S-201 calibrated on its 12 000 string in metres: within a click's width of 1:50", Math.abs(scale2 / trueScale - 1) < 0.003, `${scale2} vs ${trueScale}`);
  await draw(pages[1], "1", [m(0, 0), m(12, 0), m(12, 8), m(0, 8)]);
  await draw(pages[1], "2", [m(0, 0), m(12, 0), m(12, 8), m(0, 8), m(0, 0)]);
  await draw(pages[1], "4", [m(0, 0), m(12, 0), m(12, 8), m(0, 8)]);
  // Pricing, in list order of the sheets.
  const price = [
    { name: 'Office 101 – Vinyl "LVT" flooring, 5mm', unit: "ft²", unitCost: 4.35, wastePercent: 10, markupPercent: 15, group: "Finishes" },
    { name: "Lab 102, epoxy floor; 2 coats", unit: "ft²", unitCost: 6.8, group: "Finishes" },
    { name: "Store 103 sealed concrete\nsecond line", unit: "yd²", unitCost: 2.1, group: "Finishes" },
    { name: "Roofing shingles", unit: "ft²", unitCost: 4.5, group: "Roofing", formula: "qty * [pitch_factor] * (1 + [waste_factor] / 100)", variables: [{ id: "v1", name: "pitch_factor", value: 1.03, unit: "" }, { id: "v2", name: "waste_factor", value: 15, unit: "%" }] },
    { name: 'Exterior wall 2x6 @16" o.c.', unit: "ft", unitCost: 38.5, group: "Framing", subItems: [{ id: "s1", name: "Studs", quantityFormula: "roundup(qty * 12 / 16) + 1", unit: "ea", unitPrice: 7.25 }, { id: "s2", name: "Nail boxes", quantityFormula: "roundup([Studs] / 10)", unit: "box", unitPrice: 0.99 }] },
    { name: "Partition – 壁 interior", unit: "ft", unitCost: 22.75, group: "Framing" },
    { name: "Partition 2 (metres)", unit: "m", unitCost: 74.64, group: "Framing" },
    { name: "Baseboard", unit: "ft", unitCost: 2.75, group: "Trim" },
    { name: "Crown molding", unit: "in", unitCost: 0.25, group: "Trim" },
    { name: `Doors 3'-0" x 7'-0"`, unit: "ea", unitCost: 1250, group: "Openings" },
    { name: "LED fixtures, 2x4", unit: "ea", unitCost: 189.99, group: "Electrical" },
  ];
  const p2 = [
    { name: "Slab S1 200 thk", unit: "m²", unitCost: 85, group: "Concrete (metric)" },
    { name: "Slab edge form", unit: "m", unitCost: 12.5, group: "Concrete (metric)" },
    { name: "Columns 400×400", unit: "ea", unitCost: 2500, group: "Concrete (metric)" },
  ];
  const ids1 = (await page(pages[0])).map((k) => k.id);
  const ids2 = (await page(pages[1])).map((k) => k.id);
  await S(`(arguments[0].forEach(([id, p]) => s.updateMarkup(id, p)), true)`, [...ids1.map((id, i) => [id, price[i]]), ...ids2.map((id, i) => [id, p2[i]])]);
  const extra = [
    ["x-permit", "count", { name: "Permit fee", count: 0, unitCost: 450, group: "General" }],
    ["x-mob", "count", { name: "Mobilisation", count: 1, unitCost: 0, group: "General" }],
    ["x-crane", "count", { name: "Tower crane rental", count: 1, unitCost: 1234567.89, group: "General" }],
    ["x-screws", "count", { name: "Screws", count: 10000, unitCost: 0.004, group: "General" }],
    ["x-ded", "area", { name: "Existing slab (Ded)", value: 100 * 729, deduction: true, unit: "ft²", unitCost: 5, group: "Finishes" }],
    ["x-ru", "count", { name: "Трубы медные", count: 7, unitCost: 31.4, group: "Plumbing" }],
    ["x-zh", "count", { name: "混凝土泵", count: 2, unitCost: 980, group: "Plumbing" }],
    ["x-ar", "count", { name: "خرسانة جاهزة", count: 3, unitCost: 77.7, group: "Plumbing" }],
  ];
  for (let k = 1; k <= 12; k++) extra.push([`x-f${k}`, "count", { name: `Fixture ${k}`, count: k, unitCost: k * 1.1, group: k % 2 ? "Misc A" : "Misc B" }]);
  await S(`(arguments[0].forEach(([id, type, p]) => s.addMarkup({ id, type, pageId: arguments[1], paths: [[{ x: 100, y: 100 }, { x: 110, y: 100 }, { x: 110, y: 110 }]], properties: p })), true)`, extra, pages[0]);
  await S(`(s.setCompanyInfo({ name: "Korvanel Builders «Север»", address: "1 Main St", city: "Springfield", state: "IL", zip: "62701", phone: "555-0100", taxPercent: 8.25 }), true)`);
  await S(`(s.setJobInfo({ ...(s.currentProject.jobInfo ?? {}), estimateNumber: "EST-2026-12", date: "2026-12-20", clientName: 'Dr. Ann "Doc" Lee', clientCompany: "Maple Street Clinic, LLC", clientAddress: "12 Maple St", clientCity: "Springfield", clientState: "IL", clientZip: "62704", description: "Level 1 fit-out", includeTax: true, includeSubItems: true }), true)`);
  const exportAll = async (tag) => app.script(`const [out, tag] = arguments;
    const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
    const until = async (fn, what) => { for (const end = Date.now() + 60000; Date.now() < end; ) { const v = fn(); if (v) return v; await sleep(50); } throw new Error("timed out waiting for " + what); };
    const button = (text) => [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === text);
    const heading = (text) => [...document.querySelectorAll('[data-testid="estimate-wizard"] h2')].some((h) => h.textContent === text);
    ${ANSWER_DIALOGS}
    globalThis.__E2E_DIALOG__ = (c, a) => (c === "plugin:dialog|save" ? out + "/" + tag + "-" + a.defaultPath : undefined);
    const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().setSidebarView("estimates");
    const summary = (await until(() => document.querySelector('[data-testid="estimates-summary"]'), "the estimates view")).textContent;
    button("Export to CSV").click();
    await sleep(800);
    for (const which of ["Export Professional PDF", "Export Excel Template"]) {
      button("Prepare Estimate/Quote").click();
      await until(() => heading("Job Details"), "Job Details");
      await sleep(100);
      button("Continue").click();
      await until(() => heading("Export Estimate"), "Export Estimate");
      [...document.querySelectorAll("button")].find((b) => b.textContent.includes(which)).click();
      await until(() => !document.querySelector('[data-testid="estimate-wizard"]'), "the wizard to close");
      await sleep(300);
    }
    return summary;`, OUT, tag);
  const file = (tag, name) => path.join(OUT, `${tag}-${name}`);
  const csvOf = (tag) => readFileSync(file(tag, "Maple Street Clinic_Estimates.csv"), "utf8");
  const pdfText = (tag, ...pages) => execFileSync("pdftotext", ["-layout", ...pages, file(tag, "Estimate-EST-2026-12.pdf"), "-"], { encoding: "utf8" });
  const missingFrom = (text, wanted) => wanted.filter((w) => !text.includes(w));
  const workbookTotals = async (tag) => {
    const wb = new ExcelJS.Workbook();
    await wb.xlsx.readFile(file(tag, "Estimate-EST-2026-12.xlsx"));
    const out = {};
    wb.getWorksheet("Estimate").eachRow((r) => {
      const label = r.getCell(4).value;
      if (typeof label === "string" && label.endsWith(":") && r.number > 15) out[label] = r.getCell(5).value;
    });
    return out;
  };

  await exportAll("one");
  // Worked out from the drawing: office 1,440 ft² x 4.35 = 6,264 + 10 % waste + 15 % mark-up = 7,830;
  // store 1,152 ft² = 128 yd²; roof 3,840 x 1.03 x 1.15 = 4,548.48 ft²; 256 ft of wall, studs
  // roundup(256 x 12 / 16) + 1 = 193, nail boxes roundup(193 / 10) = 20; 48 ft = 14.6304 m x 74.64
  // = 1,092.01; 24 ft = 288 in; the slab 12 m x 8 m = 96 m², its edge 40 m.
  const csv1 = [
    "\ufeffGroup,Name,Quantity,Unit,Unit Price,Total",
    'Finishes,"Office 101 – Vinyl ""LVT"" flooring, 5mm",1440,ft²,4.35,7830',
    'Finishes,"Lab 102, epoxy floor; 2 coats",1152,ft²,6.8,7833.6',
    'Finishes,"Store 103 sealed concrete\nsecond line",128,yd²,2.1,268.8',
    "Roofing,Roofing shingles,4548.48,ft²,4.5,20468.16",
    'Framing,"Exterior wall 2x6 @16"" o.c.",256,ft,38.5,11275.05',
    "Framing,  ↳ Studs,193,ea,7.25,1399.25",
    "Framing,  ↳ Nail boxes,20,box,0.99,19.8",
    "Framing,Partition – 壁 interior,48,ft,22.75,1092",
    "Framing,Partition 2 (metres),14.63,m,74.64,1092.01",
    "Trim,Baseboard,32,ft,2.75,88",
    "Trim,Crown molding,288,in,0.25,72",
    'Openings,"Doors 3\'-0"" x 7\'-0""",3,ea,1250,3750',
    'Electrical,"LED fixtures, 2x4",6,ea,189.99,1139.94',
    "General,Permit fee,0,ea,450,0",
    "General,Mobilisation,1,ea,0,0",
    "General,Tower crane rental,1,ea,1234567.89,1234567.89",
    "General,Screws,10000,ea,0,40",
    "Finishes,Existing slab (Ded),-100,ft²,5,-500",
    "Plumbing,Трубы медные,7,ea,31.4,219.8",
    "Plumbing,混凝土泵,2,ea,980,1960",
    "Plumbing,خرسانة جاهزة,3,ea,77.7,233.1",
    ...Array.from({ length: 12 }, (_, i) => `Misc ${i % 2 ? "B" : "A"},Fixture ${i + 1},${i + 1},ea,${Math.round((i + 1) * 110) / 100},${Math.round((i + 1) ** 2 * 110) / 100}`),
    "Concrete (metric),Slab S1 200 thk,96,m²,85,8160",
    "Concrete (metric),Slab edge form,40,m,12.5,500",
    "Concrete (metric),Columns 400×400,4,ea,2500,10000",
  ].join("\n");
  const got1 = csvOf("one");
  check("the CSV holds every item and sub-item as worked out by hand, names quoted where they must be", got1 === csv1, got1);
  // 1,310,805.35 in all (the items above), 8.25 % tax 108,141.44, 1,418,946.79 with it.
  const pdf1 = pdfText("one");
  const pdfMissing = missingFrom(pdf1, ["$15,432.40", "$13,459.06", "$1,234,607.89", "$18,660.00", "$7,830.00", "1440 ft²", "$−500.00", "$1,399.25",
    "Partition – 壁 interior", "混凝土泵", "Трубы медные", 'Office 101 – Vinyl "LVT" flooring, 5mm', 'Dr. Ann "Doc" Lee', "Korvanel Builders «Север»",
    "$1,310,805.35", "Tax (8.25%)", "$108,141.44", "$1,418,946.79"]);
  check("the estimate PDF shows groups, items, names in every script and the totals as worked out", pdfMissing.length === 0, `missing ${JSON.stringify(pdfMissing)}`);
  const wb1 = await workbookTotals("one");
  check("the workbook's totals: subtotal, tax at 8.25 %, total", JSON.stringify(wb1) === JSON.stringify({ "SUBTOTAL:": 1310805.35, "TAX (8.25%):": 108141.44, "TOTAL:": 1418946.79 }), JSON.stringify(wb1));

  // After the export: rename the office floor, a new unit price for the lab, delete the crane and undo that, delete a fixture.
  await S(`(s.updateMarkup(arguments[0], { name: "Office 101 – LVT (revised)" }), s.updateMarkup(arguments[1], { unitCost: 7.25 }), s.deleteMarkup("x-crane"), true)`, ids1[0], ids1[1]);
  await app.script(`await globalThis.__KORVANEL_STORE__.getState().undo(); return true;`);
  await S(`(s.deleteMarkup("x-f12"), true)`);
  const rowsNow = await S(`[...arguments[0]].map((id) => s.currentProject.markups[arguments[1]].find((k) => k.id === id)?.properties.name ?? null)`, ["x-crane", "x-f12"], pages[0]);
  check("the undo brought back the crane; the fixture is gone", JSON.stringify(rowsNow) === JSON.stringify(["Tower crane rental", null]), JSON.stringify(rowsNow));
  await exportAll("two");
  const csv2 = csv1
    .replace('"Office 101 – Vinyl ""LVT"" flooring, 5mm"', "Office 101 – LVT (revised)")
    .replace("1152,ft²,6.8,7833.6", "1152,ft²,7.25,8352")
    .replace("\nMisc B,Fixture 12,12,ea,13.2,158.4", "");
  const got2 = csvOf("two");
  check("the second CSV follows the rename, the price and the deletions", got2 === csv2, got2);
  // 1,310,805.35 + 1,152 x 0.45 - 158.40 = 1,311,165.35; tax 108,171.14; 1,419,336.49.
  const pdf2 = pdfText("two");
  const pdf2Missing = missingFrom(pdf2, ["Office 101 – LVT (revised)", "$8,352.00", "Tower crane rental", "$1,311,165.35", "$108,171.14", "$1,419,336.49"]);
  check("the second PDF follows them too", pdf2Missing.length === 0 && !pdf2.includes("Fixture 12") && !pdf2.includes("Vinyl"), `missing ${JSON.stringify(pdf2Missing)}`);
  const wb2 = await workbookTotals("two");
  check("and the second workbook", JSON.stringify(wb2) === JSON.stringify({ "SUBTOTAL:": 1311165.35, "TAX (8.25%):": 108171.14, "TOTAL:": 1419336.49 }), JSON.stringify(wb2));

  // A long estimate: 170 more counts in 15 more groups, some with names over two lines.
  await S(`(Array.from({ length: 170 }, (_, k) => s.addMarkup({ id: "L" + k, type: "count", pageId: arguments[0], paths: [[{ x: 5, y: 5 }]], properties: { name: k % 17 === 0 ? "Long item " + k + " — " + "with a description that runs on and on, past one line of the table; ".repeat(2) : "Line item " + k, count: k + 1, unitCost: 0.5 + k, group: "Long G" + (k % 15) } })), true)`, pages[0]);
  await exportAll("three");
  // The new groups follow those of A-101 as sections 11 to 25, 12 items in the first and 11 in the
  // last; the slab's group, on S-201, becomes section 26.
  // Σ (k + 1)(k + 0.5) for k = 0..169 = 1,644,877.50 more: 2,956,042.85, tax 243,873.54 (243,873.535 rounded up), 3,199,916.39.
  const csv3 = csvOf("three").split("\n");
  check("the long CSV: a header, 203 items and the 2 sub-items (one name holding a line break)", csv3.length === 207, String(csv3.length));
  const pages3 = Number(/Pages:\s+(\d+)/.exec(execFileSync("pdfinfo", [file("three", "Estimate-EST-2026-12.pdf")], { encoding: "utf8" }))[1]);
  const firstLines = Array.from({ length: pages3 - 1 }, (_, i) => pdfText("three", "-f", String(i + 2), "-l", String(i + 2)).split("\n").find((l) => l.trim()));
  const header = /^\s*#\s+Description\s+Quantity\s+Unit\s+Unit Price\s+Total\s*$/;
  check("the long PDF runs over pages, each continuation page under the column header", pages3 >= 4 && firstLines.every((l) => header.test(l)), JSON.stringify(firstLines));
  const pdf3Missing = missingFrom(pdfText("three"), ["11.12", "25.11", "26.3", "$2,956,042.85", "$243,873.54", "$3,199,916.39"]);
  check("the long PDF's sections and totals", pdf3Missing.length === 0, `missing ${JSON.stringify(pdf3Missing)}`);
});
