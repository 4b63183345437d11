// Takeoff on the pages real plan sets have, in headless Chromium against korvanel-devhost:
//   node e2e/odd_sheets.e2e.mjs <korvanel-devhost> <built front end> <fixture folder> <output folder>
// Every page of odd_sheets.pdf (turned, cropped, offset, inherited, UserUnit, a tiled sheet) holds
// a black box of known size: it must show where the page's world units say, measure its true
// size under preset and calibrated scales in feet and metres, and keep its markups in place.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { checklist, launchChromium, runChecked, shutDown, startDevhost } from "./devhostRun.mjs";
import { clickWorld, pageShown, recordAnswers, settle, sleep, waitFor } from "./pageSteps.mjs";

const [devhostBin, distDir, fixtureDir, outDir] = process.argv.slice(2);
if (!devhostBin || !distDir || !fixtureDir || !outDir) {
  console.error("usage: odd_sheets.e2e.mjs <korvanel-devhost> <dist> <fixtures> <output>");
  process.exit(2);
}
mkdirSync(outDir, { recursive: true });
const tmpDir = mkdtempSync(path.join(os.tmpdir(), "korvanel-odd-"));
const checks = checklist("e2e odd sheets");
const { check } = checks;
const store = (page, fn, arg) => page.evaluate(fn, arg);

// Each line: page index, the box in displayed points (x0 y0 x1 y1), its true width and height in inches.
const sheets = readFileSync(path.join(fixtureDir, "odd_sheets.txt"), "utf8").trim().split("\n").filter((l) => !l.startsWith("#"))
  .map((l) => { const [name, page, x0, y0, x1, y1, wIn, hIn] = l.split(/\s+/); return { name, page: +page, box: [+x0, +y0, +x1, +y1], wIn: +wIn, hIn: +hIn }; });

/** Colours [r, g, b] of the screen at world points, from one screenshot; with `radius`, the
 * darkest pixel within that many pixels (a hairline falls between pixels). */
async function darknessAt(page, worldPoints, radius = 0) {
  const { view, box } = await page.evaluate(() => {
    const r = document.querySelector('[data-testid="page-surface"]').getBoundingClientRect();
    return { view: globalThis.__KORVANEL_PAGE_CANVAS__.getView(), box: { x: r.left, y: r.top } };
  });
  const png = await page.screenshot();
  const points = worldPoints.map(([wx, wy]) => [box.x + wx * view.scale + view.x, box.y + wy * view.scale + view.y]);
  return page.evaluate(async ({ b64, points, radius }) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
    const c = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = c.getContext("2d");
    g.drawImage(bitmap, 0, 0);
    return points.map(([x, y]) => {
      const size = 2 * radius + 1;
      const d = g.getImageData(Math.round(x) - radius, Math.round(y) - radius, size, size).data;
      let best = 0;
      for (let i = 4; i < d.length; i += 4) if (d[i] + d[i + 1] + d[i + 2] < d[best] + d[best + 1] + d[best + 2]) best = i;
      return [d[best], d[best + 1], d[best + 2]];
    });
  }, { b64: png.toString("base64"), points, radius });
}

/** Pixels [r, g, b] at points of a 72 dpi render of page `n` (1-based) of a PDF, by mutool. */
function pdfPixels(file, n, points) {
  const ppm = path.join(tmpDir, "render.ppm");
  execFileSync("mutool", ["draw", "-q", "-r", "72", "-o", ppm, file, String(n)], { stdio: ["ignore", "ignore", "ignore"] });
  const data = readFileSync(ppm);
  const header = data.subarray(0, 40).toString("latin1").match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
  const width = Number(header[1]);
  const start = header[0].length;
  return points.map(([x, y]) => [...data.subarray(start + (y * width + x) * 3, start + (y * width + x) * 3 + 3)]);
}

// The tools' colours as the screen and the export show them: the run red, the count green, the
// area's ring blue over the black box.
const red = (c) => c[0] > 170 && c[0] > c[1] + 40 && c[0] > c[2] + 40;
const green = (c) => c[1] > 120 && c[0] < 110;
const blue = (c) => c[2] > c[0] + 30;

let host;
let browser;
await runChecked(checks, async () => {
  host = await startDevhost(devhostBin, distDir, { XDG_DATA_HOME: path.join(tmpDir, "data"), KORVANEL_PROTOCOL_VERBOSE: "1" }, true);
  browser = await launchChromium();
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(host.url);
  await page.waitForSelector('[data-testid="app-layout"]', { timeout: 30000 });
  await store(page, () => globalThis.__KORVANEL_STORE__.getState().createProject("Odd sheets"));
  const added = await store(page, (p) => globalThis.__KORVANEL_STORE__.getState().uploadPdfs([{ path: p, name: "odd_sheets.pdf" }]), path.join(fixtureDir, "odd_sheets.pdf"));
  check("add: the odd sheets open", added.ok, JSON.stringify(added));
  const pdfId = await store(page, () => globalThis.__KORVANEL_STORE__.getState().currentProject.pdfs[0].id);
  await recordAnswers(page, ["prefetch_pages"]);

  const drawn = [];
  let money = 0;
  for (const sheet of sheets) {
    const pageId = `${pdfId}:${sheet.page}`;
    await store(page, (id) => globalThis.__KORVANEL_STORE__.getState().setCurrentPageId(id), pageId);
    await pageShown(page);
    const [x0, y0, x1, y1] = sheet.box.map((v) => v * 3);
    const cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    // The box in the middle of the view at half a pixel a world unit, also on the big sheet.
    await page.evaluate(([cx, cy]) => {
      const r = document.querySelector('[data-testid="page-surface"]').getBoundingClientRect();
      globalThis.__KORVANEL_PAGE_CANVAS__.setView({ scale: 0.5, x: r.width / 2 - cx * 0.5, y: r.height / 2 - cy * 0.5 });
    }, [cx, cy]);
    await sleep(400);
    const [inside, outside] = await darknessAt(page, [[cx, cy], [x0 - 30, cy]]);
    await page.screenshot({ path: path.join(outDir, `odd-${sheet.name}.png`) });
    check(`${sheet.name}: the box shows where its world units say`, inside[0] < 80 && outside[0] > 180, JSON.stringify({ inside, outside }));
    // Imperial pages take a preset from the scale menu (1/4" = 1'0": 4 ft an inch); metric pages a
    // calibration of the box's long side as the metres it stands for at 1:100 (2.54 m an inch).
    const metric = sheet.page % 2 === 1;
    await store(page, (m) => globalThis.__KORVANEL_STORE__.getState().setMeasurementSystem(m ? "metric" : "imperial"), metric);
    const long = sheet.wIn >= sheet.hIn ? [[x0, y0], [x1, y0]] : [[x0, y0], [x0, y1]];
    if (metric) {
      await page.click('[data-testid="scale-selector"]');
      await page.getByRole("menuitem", { name: "Calibrate Scale", exact: true }).click();
      await clickWorld(page, long);
      await page.waitForSelector('[data-testid="calibration-dialog"] input');
      await page.click('[data-testid="calibration-dialog"] button:has-text("Meters")');
      await page.fill('[data-testid="calibration-dialog"] input', String(Math.max(sheet.wIn, sheet.hIn) * 2.54));
      await page.click('[data-testid="calibration-dialog"] button:has-text("Apply Calibration")');
    } else {
      await page.click('[data-testid="scale-selector"]');
      await page.getByRole("menuitem", { name: `1/4" = 1'0"`, exact: true }).click();
    }
    const perInch = metric ? 2.54 : 4; // real metres or feet per paper inch
    const W = sheet.wIn * perInch, H = sheet.hIn * perInch;
    const scale = await store(page, (id) => globalThis.__KORVANEL_STORE__.getState().getPageScale(id), pageId);
    // The box as an area with a cut-out of its middle quarter, its top and right edges as a run,
    // its top edge as a segment, and three counts.
    const mx = (x1 - x0) / 4, my = (y1 - y0) / 4;
    await store(page, () => globalThis.__KORVANEL_STORE__.getState().setActiveTool("area"));
    await clickWorld(page, [[x0, y0], [x1, y0], [x1, y1], [x0, y1]]);
    const badge = () => page.$eval('[data-testid="snap-cursor"] text', (t) => (t.style.display === "none" ? null : t.textContent));
    const afterClick = await badge();
    await page.keyboard.press("Enter");
    const afterEnter = await badge();
    // The pointer has not moved since the last click: the badge measures from that point, and
    // once Enter has closed the ring there is no shape to measure from.
    check(`${sheet.name}: the distance badge reads 0 on the point just clicked and goes with Enter`, /^0("| m)$/.test(afterClick ?? "") && afterEnter === null, JSON.stringify({ afterClick, afterEnter }));
    await page.keyboard.press("x");
    await clickWorld(page, [[x0 + mx, y0 + my], [x1 - mx, y0 + my], [x1 - mx, y1 - my], [x0 + mx, y1 - my]]);
    await page.keyboard.press("Enter");
    await store(page, () => globalThis.__KORVANEL_STORE__.getState().setActiveTool("linear"));
    await clickWorld(page, [[x0, y0 - 30], [x1, y0 - 30], [x1, y1 - 30]]);
    await page.keyboard.press("Enter");
    await store(page, () => globalThis.__KORVANEL_STORE__.getState().setActiveTool("segment"));
    await clickWorld(page, [[x0, y1 + 30], [x1, y1 + 30]]);
    await store(page, () => globalThis.__KORVANEL_STORE__.getState().setActiveTool("count"));
    await clickWorld(page, [[x0 - 60, y0], [x0 - 60, cy], [x0 - 60, y1]]);
    await store(page, () => globalThis.__KORVANEL_STORE__.getState().setActiveTool("select"));
    const rows = await settle(() => page.$$eval('[data-testid="takeoff-table"] tbody tr', (r) => r.map((x) => x.textContent)), (r) => r.length >= 4);
    const markups = await store(page, (id) => globalThis.__KORVANEL_STORE__.getState().currentProject.markups[id] ?? [], pageId);
    const byType = Object.fromEntries(markups.map((m) => [m.type, m]));
    const u = metric ? "m" : "ft";
    const want = { area: W * H * 0.75, linear: W + H, segment: W, count: 3 };
    const got = {
      area: Math.abs(byType.area?.properties.value ?? 0) / scale.pixelsPerFoot ** 2 * (metric ? 0.3048 ** 2 : 1),
      linear: (byType.linear?.properties.value ?? 0) / scale.pixelsPerFoot * (metric ? 0.3048 : 1),
      segment: (byType.segment?.properties.value ?? 0) / scale.pixelsPerFoot * (metric ? 0.3048 : 1),
      count: byType.count?.properties.count,
    };
    check(`${sheet.name}: area with a cut-out, run, segment and count measure the drawing (${u})`,
      Object.keys(want).every((k) => Math.abs(got[k] - want[k]) <= want[k] * 0.002), JSON.stringify({ want, got, scale }));
    const fixed = (v) => v.toFixed(2);
    const shownWant = [`Area${fixed(want.area)} ${u}²`, `Linear measurement${fixed(want.linear)} ${u}`, `Segment measurement${fixed(want.segment)} ${u}`, "Count3 count"];
    check(`${sheet.name}: the takeoff table shows them to two decimals`, shownWant.every((w) => rows.some((r) => r.startsWith(w))), JSON.stringify({ rows, shownWant }));
    // Priced at $10 a square foot or square metre.
    await store(page, (id) => globalThis.__KORVANEL_STORE__.getState().updateMarkup(id, { unitCost: 10 }), byType.area.id);
    money += want.area * 10;
    drawn.push({ sheet, pageId, points: { run: [cx, y0 - 30], count: [x0 - 60, cy], ring: [x0 + mx / 2, cy] } });
  }

  // Page Down from a landscape letter sheet onto the smaller portrait one after it: the neighbour
  // was warmed at the zoom its own first image asks for, so its first pixels come from the cache.
  // The sheet left asks for its zoom-3 image only once its first image is on screen: the turn is
  // marked once that answer is in the log, or a loaded machine's late answer reads as the turn's.
  const leftMark = host.output.text.length;
  await store(page, (id) => globalThis.__KORVANEL_STORE__.getState().setCurrentPageId(id), `${pdfId}:2`);
  await pageShown(page);
  const leftSharp = new RegExp(`(Cache HIT for|render under way of) \\("${pdfId}", 2, "rgba_3\\.000"\\)|RGBA page rendered .* at zoom=3,`);
  await settle(() => host.output.text.slice(leftMark), (t) => leftSharp.test(t));
  await waitFor(page, (id) => globalThis.__E2E_ANSWERED__.some(({ args }) => args.id === id && args.zoom === 3 && args.pages.includes(3)), pdfId, "the prefetch of page 4");
  const warmed = await store(page, (id) => globalThis.__E2E_ANSWERED__.filter(({ args }) => args.id === id && args.pages.includes(3)).map(({ args }) => args.zoom), pdfId);
  const mark = host.output.text.length;
  await page.mouse.move(700, 400);
  await page.keyboard.press("PageDown");
  await pageShown(page);
  const turnLog = host.output.text.slice(mark).split("\n").filter((l) => l.includes("Cache HIT") || l.includes(" rendered "));
  check(
    "Page Down onto a sheet of another size shows its first image from the prefetch cache",
    turnLog.length > 0 && turnLog[0].includes(`RGBA Cache HIT for ("${pdfId}", 3, "rgba_`) && !turnLog[0].includes('"rgba_3.000"'),
    JSON.stringify({ warmed, turnLog }),
  );

  // Saved and opened again: the same markups, drawn where they were.
  const before = await store(page, () => globalThis.__KORVANEL_STORE__.getState().currentProject.markups);
  const kvn = path.join(tmpDir, "odd.kvn");
  await store(page, (p) => globalThis.__KORVANEL_STORE__.setState({ projectFilePath: p }), kvn);
  const saved = await store(page, () => globalThis.__KORVANEL_STORE__.getState().saveProjectToFile());
  const reopened = await store(page, async (p) => {
    const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().createProject("Other");
    await s().openProjectByPath(p);
    for (let i = 0; i < 200 && Object.values(s().pdfOpenStates).some((v) => v !== "open"); i++) await new Promise((r) => setTimeout(r, 50));
    return { markups: s().currentProject.markups, pdfId: s().currentProject.pdfs[0].id };
  }, kvn);
  // The help guide opens over a project opened from a file; it is not what this test is about.
  if (await page.$('[role="dialog"]:has-text("Help Guide")')) await page.keyboard.press("Escape");
  check("reopen: the saved project comes back with the same markups", saved && JSON.stringify(reopened.markups) === JSON.stringify(before), JSON.stringify(Object.keys(reopened.markups)));
  for (const { sheet, pageId, points } of drawn) {
    await store(page, (id) => globalThis.__KORVANEL_STORE__.getState().setCurrentPageId(id), pageId);
    await pageShown(page);
    const [bx0, by0, bx1, by1] = sheet.box.map((v) => v * 3);
    await page.evaluate(([cx, cy]) => {
      const r = document.querySelector('[data-testid="page-surface"]').getBoundingClientRect();
      globalThis.__KORVANEL_PAGE_CANVAS__.setView({ scale: 0.5, x: r.width / 2 - cx * 0.5, y: r.height / 2 - cy * 0.5 });
    }, [(bx0 + bx1) / 2, (by0 + by1) / 2]);
    await sleep(400);
    const [run, count, ring] = await darknessAt(page, [points.run, points.count, points.ring]);
    await page.screenshot({ path: path.join(outDir, `odd-reopened-${sheet.name}.png`) });
    check(`${sheet.name}: after the reopen the run, the count and the area's ring are drawn where they were`, red(run) && green(count) && blue(ring), JSON.stringify({ run, count, ring }));
  }

  // The marked-up PDF: every page's markups over the same spots of the drawing.
  const out = path.join(tmpDir, "odd-export.pdf");
  await page.route("**/invoke/plugin%3Adialog%7Csave", (route) => route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify(out) }));
  await store(page, () => globalThis.__KORVANEL_STORE__.getState().openExportDialog());
  await page.waitForSelector('[data-testid="export-dialog"]');
  await page.click('[data-testid="export-dialog"] label:has-text("All Pages") input[type="radio"]');
  await page.click('[data-testid="export-dialog"] button:has-text("Export")');
  await page.waitForSelector("[data-sonner-toast]:has-text('Export successful!')", { timeout: 60000 });
  for (const { sheet, points } of drawn) {
    const at = (p) => [Math.round(p[0] / 3), Math.round(p[1] / 3)];
    const [run, count, ring, box] = pdfPixels(out, sheet.page + 1, [at(points.run), at(points.count), at(points.ring), at([(sheet.box[0] + sheet.box[2]) * 1.5, (sheet.box[1] + sheet.box[3]) * 1.5])]);
    check(`${sheet.name}: the export burns the run, the count and the ring in where they were drawn; the cut-out shows the drawing`, red(run) && green(count) && blue(ring) && box[0] < 60, JSON.stringify({ run, count, ring, box }));
  }
  // A real CAD print (LibreCAD, 1:1 on letter paper) in its four turns: the outer walls' centre
  // lines run 15..200 mm by 40..260 mm of the paper, 9.25 m by 11 m at the sheet's 1:50: the room
  // is 101.75 m², and a run up, across and down its walls 31.25 m.
  const cad = await store(page, async (p) => {
    const s = globalThis.__KORVANEL_STORE__.getState();
    const r = await s.uploadPdfs([{ path: p, name: "cad_lights_turned.pdf" }]);
    return r.ok ? globalThis.__KORVANEL_STORE__.getState().currentProject.pdfs.find((d) => d.name === "cad_lights_turned.pdf").id : null;
  }, path.join(fixtureDir, "cad_lights_turned.pdf"));
  const PT = 72 / 25.4, W = 215.9 * PT, H = 279.4 * PT;
  const turns = [(x, y) => [x, y], (x, y) => [H - y, x], (x, y) => [W - x, H - y], (x, y) => [y, W - x]];
  for (const [turn, rotate] of turns.entries()) {
    const pageId = `${cad}:${turn}`;
    const world = (mx, my) => rotate(mx * PT, H - my * PT).map((v) => v * 3);
    await store(page, (id) => globalThis.__KORVANEL_STORE__.getState().setCurrentPageId(id), pageId);
    await pageShown(page);
    // The outer lines of the top and right walls are ink; 4.5 mm above the top wall is paper.
    // Each is looked at in the middle of the view at one pixel a world unit, where hairlines show.
    const lookAt = async (p) => {
      await page.evaluate(([x, y]) => {
        const r = document.querySelector('[data-testid="page-surface"]').getBoundingClientRect();
        globalThis.__KORVANEL_PAGE_CANVAS__.setView({ scale: 1, x: r.width / 2 - x, y: r.height / 2 - y });
      }, p);
      await sleep(300);
      return (await darknessAt(page, [p], 3))[0];
    };
    const corner = await lookAt(world(107.5, 261.5));
    const far = await lookAt(world(201.5, 95));
    const outside = await lookAt(world(107.5, 266));
    check(`CAD print turned ${turn * 90}: the walls show where the drawing's millimetres say`, corner[0] < 235 && far[0] < 235 && outside[0] > 250, JSON.stringify({ corner, far, outside }));
    await page.evaluate(() => globalThis.__KORVANEL_PAGE_CANVAS__.setView({ scale: 0.25, x: 20, y: 10 }));
    await sleep(300);
    await store(page, (m) => globalThis.__KORVANEL_STORE__.getState().setMeasurementSystem(m), turn % 2 ? "imperial" : "metric");
    await page.click('[data-testid="scale-selector"]');
    await page.getByRole("menuitem", { name: "1:50", exact: true }).click();
    await store(page, () => globalThis.__KORVANEL_STORE__.getState().setActiveTool("area"));
    await clickWorld(page, [world(15, 260), world(200, 260), world(200, 40), world(15, 40)], { gap: 40 });
    await page.keyboard.press("Enter");
    await store(page, () => globalThis.__KORVANEL_STORE__.getState().setActiveTool("linear"));
    // A press on a vertex of the selected area would drag that vertex: the run starts with nothing
    // selected, and not from the area's last corner (a second press there is a double-click).
    await store(page, () => globalThis.__KORVANEL_STORE__.getState().setSelectedMarkupIds([]));
    await clickWorld(page, [world(200, 40), world(200, 260), world(15, 260), world(15, 40)], { gap: 40 });
    await page.keyboard.press("Enter");
    await store(page, () => globalThis.__KORVANEL_STORE__.getState().setActiveTool("select"));
    const metric = turn % 2 === 0;
    const want = metric ? ["Area101.75 m²", "Linear measurement31.25 m"] : [`Area${(101.75 / 0.3048 ** 2).toFixed(2)} ft²`, `Linear measurement${(31.25 / 0.3048).toFixed(2)} ft`];
    const rows = await settle(() => page.$$eval('[data-testid="takeoff-table"] tbody tr', (r) => r.map((x) => x.textContent)), (r) => want.every((w) => r.some((t) => t.startsWith(w))), 10000);
    const kept = await store(page, (id) => (globalThis.__KORVANEL_STORE__.getState().currentProject.markups[id] ?? []).map((m) => [m.type, m.paths.map((p) => p.length)]), pageId);
    await page.screenshot({ path: path.join(outDir, `odd-cad-${turn * 90}.png`) });
    check(`CAD print turned ${turn * 90}: the rooms' walls measure ${want.join(", ")} at 1:50`, want.every((w) => rows.some((t) => t.startsWith(w))), JSON.stringify({ rows, kept }));
  }

  // The estimate prices each area in its own unit.
  await page.click('nav[aria-label="Views"] button[aria-label="Estimates"]');
  await page.waitForSelector('[data-testid="estimates-summary"]', { timeout: 30000 });
  const summary = await page.textContent('[data-testid="estimates-summary"]');
  const grand = Number((summary.match(/Grand Total: \$([\d,.]+)/)?.[1] ?? "").replace(/,/g, ""));
  check(`estimate: the grand total is the areas' true sizes at $10 (${money.toFixed(2)})`, Math.abs(grand - money) < 0.02, summary);
  check("no page errors", errors.length === 0, errors.join(" | "));
}, async () => {
  await shutDown(browser, host);
  rmSync(tmpDir, { recursive: true, force: true });
});
