// Browser checks of the application itself, run by devhost.e2e.mjs against the real native core:
// the layout and theme, the native markup mirror, and the in-app project store across a reload.
import { readFileSync, writeFileSync, existsSync, readdirSync } from "node:fs";
import path from "node:path";
import { tapLetter } from "./pageSteps.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// The native store writes a markup's members in its own order.
const canonical = (list) => JSON.stringify(list.map(({ id, type, pageId, paths, properties }) => ({ id, type, pageId, paths, properties })));

/** Waits until the in-app store has written what was queued (its delay is one second). */
async function storeWritten(page) {
  await sleep(1300);
  await page.evaluate(() => globalThis.__KORVANEL_PERSISTENCE__.whenIdle());
}

export async function appChecks({ browser, page, appUrl, check, buildDir, dataDir, tmpDir }) {
  // Layout.
  await page.waitForSelector('[data-testid="app-layout"]', { timeout: 20000 });
  const layout = await page.evaluate(() => ({
    rail: [...document.querySelectorAll(".kv-rail button[aria-label]")].map((b) => b.getAttribute("aria-label")),
    mark: document.querySelector(".kv-rail-mark")?.getAttribute("aria-label"),
    sidebar: document.querySelector('[data-testid="sidebar"] h2')?.textContent,
    tools: [...document.querySelectorAll(".kv-tool-grid button")].map((b) => b.getAttribute("aria-label")),
    titleBar: !!document.querySelector('[data-testid="title-bar"] [data-drag-region]'),
    windowButtons: [...document.querySelectorAll(".kv-window-buttons button")].map((b) => b.getAttribute("aria-label")),
    scale: document.querySelector('[data-testid="bottom-panel"] .kv-scale-button')?.textContent,
    topTools: [...document.querySelectorAll('[data-testid="title-bar"] [role="toolbar"][aria-label="Tools"] button')].map((b) => b.getAttribute("aria-label")),
    font: getComputedStyle(document.body).fontFamily,
  }));
  check(
    "layout: icon rail with the six views, settings and collapse",
    JSON.stringify(layout.rail) === JSON.stringify(["Projects", "Pages", "Tools", "Properties", "Templates", "Estimates", "Settings", "Collapse Sidebar"]) && layout.mark === "Korvanel",
    JSON.stringify(layout),
  );
  const toolNames = "Select,Segment,Linear,Area,Ruler,Count,Note,Draw,Highlight";
  check("layout: tools view and top bar with the nine tools", layout.sidebar === "Tools" && layout.tools.join() === toolNames && layout.topTools.join() === toolNames, JSON.stringify(layout));
  check("layout: title bar with drag region and window buttons", layout.titleBar && layout.windowButtons.join() === "Minimize,Maximize,Close", JSON.stringify(layout));
  check("layout: scale selector without a page, in the bottom panel", layout.scale === "No Page", layout.scale);
  check("layout: Geist text face", layout.font.includes("Geist"), layout.font);
  await page.click('button[aria-label="Pages"]');
  const pagesTitle = await page.textContent('[data-testid="sidebar"] h2');
  await page.click('button[aria-label="Pages"]');
  const closed = await page.$('[data-testid="sidebar"]');
  check("layout: a view opens its titled panel, a second click closes the sidebar", pagesTitle === "Pages" && closed === null, `${pagesTitle} ${closed}`);
  await page.click('button[aria-label="Tools"]');
  const shot = path.join(buildDir, "e2e-layout.png");
  await page.screenshot({ path: shot });
  check("layout screenshot saved", existsSync(shot), shot);
  console.log(`e2e devhost: layout screenshot ${shot}`);

  // Theme: the D key toggles, a field swallows it.
  const themeClass = () => page.evaluate(() => document.documentElement.className);
  const before = await themeClass();
  await tapLetter(page, "d");
  const dark = await themeClass();
  await tapLetter(page, "d");
  const light = await themeClass();
  check("theme: D toggles light, dark, light", before === "light" && dark === "dark" && light === "light", `${before} ${dark} ${light}`);

  // The settings menu: units and theme.
  await page.click('button[aria-label="Settings"]');
  await page.click('[role="menuitem"]:has-text("Units: Imperial")');
  await page.click('[role="menuitemradio"]:has-text("Metric (m, cm)")');
  await page.click('button[aria-label="Settings"]');
  await page.click('[role="menuitem"]:has-text("Theme: Light")');
  await page.click('[role="menuitemcheckbox"]:has-text("Dark")');
  const menu = await page.evaluate(() => ({
    system: globalThis.__KORVANEL_STORE__.getState().preferences.measurementSystem,
    areaUnit: globalThis.__KORVANEL_STORE__.getState().toolDefaults.area.unit,
    stored: JSON.parse(localStorage.getItem("korvanel_prefs")).measurementSystem,
    theme: document.documentElement.className,
  }));
  check("settings menu: metric units and the dark theme", menu.system === "metric" && menu.areaUnit === "m²" && menu.stored === "metric" && menu.theme === "dark", JSON.stringify(menu));
  await page.evaluate(() => globalThis.__KORVANEL_STORE__.getState().setMeasurementSystem("imperial"));

  // Ten rapid edits to three markups; 200 ms later the native store holds the front end's copy.
  // A project mounts the page canvas; its start is let finish first, so the timing below is the mirror's own.
  await page.evaluate(() => globalThis.__KORVANEL_STORE__.getState().createProject("E2E Job"));
  await page.waitForSelector('[data-testid="page-canvas"] canvas', { timeout: 20000 });
  await sleep(300);
  const mirror = await page.evaluate(async () => {
    const store = globalThis.__KORVANEL_STORE__;
    const shell = globalThis.__KORVANEL_SHELL__;
    const s = () => store.getState();
    const project = s().currentProject;
    s().setCurrentPageId("e2e:0");
    await shell.invoke("markup_bulk_load", { markups: {} });
    const ring = (x) => [{ x, y: 0 }, { x: x + 100, y: 0 }, { x: x + 100, y: 100 }, { x, y: 100 }];
    for (const [i, id] of ["m-a", "m-b", "m-c"].entries()) {
      s().addMarkup({ id, type: "area", pageId: "e2e:0", paths: [ring(i * 200)], properties: { name: id, value: 10000 } });
    }
    for (let i = 0; i < 10; i++) {
      const id = ["m-a", "m-b", "m-c"][i % 3];
      const paths = [ring(i * 10)];
      s().updateMarkup(id, { paths, properties: { value: 10000 + i, edit: i } });
    }
    // The mirror settles about 150 ms after the last update; a loaded test machine may take
    // longer, so this waits for it (timing goals belong to the benchmarks) and reports the time.
    const local = s().currentProject.markups["e2e:0"];
    const view = (list) => JSON.stringify(list.map(({ id, type, pageId, paths, properties }) => ({ id, type, pageId, paths, properties })));
    const same = (native) => view(native) === view(local);
    const start = performance.now();
    await new Promise((r) => setTimeout(r, 200));
    let native = await shell.invoke("get_all_markups", { pageId: "e2e:0" });
    while (!same(native) && performance.now() - start < 3000) {
      await new Promise((r) => setTimeout(r, 50));
      native = await shell.invoke("get_all_markups", { pageId: "e2e:0" });
    }
    return { id: project.id, native, local, settledMs: Math.round(performance.now() - start) };
  });
  console.log(`e2e devhost: markup mirror settled after ${mirror.settledMs} ms`);
  check("mirror: native markups equal the front end's copy after ten rapid edits", canonical(mirror.native) === canonical(mirror.local), `${canonical(mirror.native)} != ${canonical(mirror.local)}`);

  // The store's files within 1.5 s: the project, the index, the backup of the previous content, no .tmp.
  await page.evaluate(() => globalThis.__KORVANEL_STORE__.getState().setPageScale("e2e:0", { id: "arch-1-4", name: '1/4" = 1\'0"', category: "architectural", pixelsPerFoot: 54, displayUnit: "ft" }));
  await storeWritten(page);
  await page.evaluate(() => globalThis.__KORVANEL_STORE__.getState().updateMarkup("m-a", { name: "renamed" }));
  await storeWritten(page);
  const projectsDir = path.join(dataDir, "projects");
  const files = readdirSync(projectsDir).sort();
  const saved = JSON.parse(readFileSync(path.join(projectsDir, `${mirror.id}.json`), "utf8"));
  const backup = JSON.parse(readFileSync(path.join(projectsDir, `${mirror.id}.json.bak`), "utf8"));
  check(
    "store: project file, index and .bak of the previous content, no .tmp",
    files.includes("index.json") && files.includes("index.json.bak") && !files.some((f) => f.endsWith(".tmp")) &&
      saved.markups["e2e:0"][0].properties.name === "renamed" && backup.markups["e2e:0"][0].properties.name === "m-a",
    files.join(" "),
  );

  // A reload keeps the project with its markups; opening it fills the native store again.
  await page.evaluate(() => globalThis.__KORVANEL_SHELL__.invoke("markup_bulk_load", { markups: {} }));
  await page.reload();
  await page.waitForSelector('[data-testid="app-layout"]', { timeout: 20000 });
  const reloaded = await page.evaluate(async (id) => {
    const store = globalThis.__KORVANEL_STORE__;
    const list = await globalThis.__KORVANEL_PERSISTENCE__.loadAll();
    await store.getState().loadProject(id);
    await new Promise((r) => setTimeout(r, 100));
    const native = await globalThis.__KORVANEL_SHELL__.invoke("get_all_markups", { pageId: "e2e:0" });
    return { listed: list.map((e) => e.id), project: store.getState().currentProject, native, theme: document.documentElement.className };
  }, mirror.id);
  check(
    "store: the project survives a reload with its markups and scale",
    reloaded.listed.includes(mirror.id) && JSON.stringify(reloaded.project.markups) === JSON.stringify(saved.markups) && reloaded.project.pageMetadata["e2e:0"].scale.pixelsPerFoot === 54,
    JSON.stringify(reloaded).slice(0, 300),
  );
  check("store: the reopened project's markups are in the native store", canonical(reloaded.native) === canonical(saved.markups["e2e:0"]), canonical(reloaded.native));
  check("theme: the stored theme applies after a reload", reloaded.theme === "dark", reloaded.theme);
  // Opening a project shows the help guide while the preference asks for it; Escape closes it.
  const guide = await page.waitForSelector('[data-testid="help-guide"]', { timeout: 5000 }).then(() => true, () => false);
  await page.keyboard.press("Escape");
  await page.waitForSelector('[data-testid="help-guide"]', { state: "detached", timeout: 5000 });
  check("help guide: opens with the opened project", guide);

  // Calibration: 540 world units as 10' makes a 540-unit distance read 10' 0".
  await page.evaluate(() => {
    const s = globalThis.__KORVANEL_STORE__.getState();
    s.setCurrentPageId("e2e:0");
    s.openCalibrationDialog(540);
  });
  await page.fill('[data-testid="calibration-dialog"] input', "10'");
  await page.click('[data-testid="calibration-dialog"] button:has-text("Apply Calibration")');
  const calibrated = await page.evaluate(() => {
    const s = globalThis.__KORVANEL_STORE__.getState();
    return { scale: s.getPageScale("e2e:0"), label: document.querySelector('[data-testid="scale-selector"]')?.textContent, open: !!document.querySelector('[data-testid="calibration-dialog"]') };
  });
  check("calibration: 540 units as 10' gives 54 per foot", calibrated.scale.pixelsPerFoot === 54 && calibrated.scale.name === "Custom Calibration" && calibrated.label === "Custom Calibration" && !calibrated.open, JSON.stringify(calibrated));

  // The scale rule: the area tool on a page without a stored scale asks for one first.
  await page.evaluate(() => {
    const s = globalThis.__KORVANEL_STORE__.getState();
    s.setCurrentPageId("e2e:1");
    s.setActiveTool("area");
  });
  await page.waitForSelector('[data-testid="scale-required-dialog"]', { timeout: 5000 });
  const warning = await page.textContent('[data-testid="scale-required-dialog"] h2');
  await page.click('[data-testid="scale-required-dialog"] button:has-text("Set Scale")');
  await page.waitForSelector("text=Please select a scale from the dropdown or use custom calibration.", { timeout: 5000 });
  const afterWarning = await page.evaluate(() => {
    const s = globalThis.__KORVANEL_STORE__.getState();
    return { tool: s.activeTool, ring: !!document.querySelector('[data-testid="scale-selector"].kv-pulse-ring'), open: !!document.querySelector('[data-testid="scale-required-dialog"]') };
  });
  check("scale rule: warning, then Set Scale highlights the selector", warning === "Page Scale Required" && afterWarning.tool === "select" && afterWarning.ring && !afterWarning.open, JSON.stringify({ warning, afterWarning }));
  await page.click('[data-testid="scale-selector"]');
  await page.click('.kv-scale-menu [role="menuitem"]:has-text("1:50")');
  const chosen = await page.evaluate(() => {
    const s = globalThis.__KORVANEL_STORE__.getState();
    s.setActiveTool("area");
    return { scale: s.getPageScale("e2e:1").id, tool: globalThis.__KORVANEL_STORE__.getState().activeTool, label: document.querySelector('[data-testid="scale-selector"]')?.textContent };
  });
  check("scale selector: a preset applies to the page and frees the tool", chosen.scale === "metric-1-50" && chosen.tool === "area", JSON.stringify(chosen));

  // Deleting an item with sub-items asks first.
  await page.evaluate(() => {
    const s = globalThis.__KORVANEL_STORE__.getState();
    s.addMarkup({ id: "parent", type: "linear", pageId: "e2e:1", paths: [[{ x: 0, y: 0 }, { x: 50, y: 0 }]], properties: { name: "Footing", value: 50, subItems: [{}, {}] } });
    s.deleteMarkup("parent");
  });
  await page.waitForSelector('[data-testid="pending-delete-dialog"]', { timeout: 5000 });
  const question = await page.textContent('[data-testid="pending-delete-dialog"] p');
  await page.click('[data-testid="pending-delete-dialog"] button:has-text("Delete All")');
  const remaining = await page.evaluate(() => globalThis.__KORVANEL_STORE__.getState().currentProject.markups["e2e:1"].length);
  check(
    "pending delete: the question names the item and its sub-items; Delete All removes it",
    question === '"Footing" has 2 sub-item(s). Deleting it will remove all sub-items permanently.' && remaining === 0,
    `${question} ${remaining}`,
  );

  // A changed PDF shows the toast even when the cache cannot be dropped.
  await page.evaluate(() => globalThis.__KORVANEL_SHELL__.emit("pdf-file-changed", "no-such-document"));
  await page.waitForSelector("text=PDF file updated", { timeout: 5000 });
  check("pdf-file-changed: toast shown", true);

  // A crafted project file whose id would name settings.json as its store file.
  await page.evaluate(() => globalThis.__KORVANEL_SHELL__.invoke("set_setting", { key: "e2e", value: "kept" }));
  const settingsPath = path.join(dataDir, "settings.json");
  const settingsBefore = readFileSync(settingsPath);
  const crafted = path.join(tmpDir, "crafted.json");
  writeFileSync(crafted, JSON.stringify({ version: "1.0", project: { id: "../settings", name: "Crafted", pdfs: [], markups: {}, pageMetadata: {}, createdAt: "2026-01-01T00:00:00.000Z", updatedAt: "2026-01-01T00:00:00.000Z" } }));
  await page.evaluate((p) => globalThis.__KORVANEL_SHELL__.emit("open-project-file", p), crafted);
  await sleep(300);
  await page.evaluate(() => {
    const s = globalThis.__KORVANEL_STORE__.getState();
    globalThis.__KORVANEL_PERSISTENCE__.queueSave({ ...s.currentProject, id: "../settings", name: "Direct" });
  });
  await storeWritten(page);
  const opened = await page.evaluate(() => globalThis.__KORVANEL_STORE__.getState().currentProject);
  check(
    "store: a project file with the id \"../settings\" leaves settings.json byte-identical",
    Buffer.compare(readFileSync(settingsPath), settingsBefore) === 0 && opened.name === "Crafted" && /^[0-9a-f-]{36}$/.test(opened.id) && existsSync(path.join(projectsDir, `${opened.id}.json`)),
    JSON.stringify({ id: opened.id, name: opened.name, settings: readFileSync(settingsPath, "utf8") }),
  );

  // Busy overlays follow their flags.
  const overlays = await page.evaluate(async () => {
    const store = globalThis.__KORVANEL_STORE__;
    store.setState({ isLoadingProject: true, isSaving: true });
    await new Promise((r) => setTimeout(r, 50));
    const shown = [...document.querySelectorAll(".kv-loading-overlay")].map((o) => o.textContent);
    store.setState({ isLoadingProject: false, isSaving: false });
    await new Promise((r) => setTimeout(r, 50));
    return { shown, after: document.querySelectorAll(".kv-loading-overlay").length };
  });
  check("busy overlays: shown while their flags are on", overlays.shown.join() === "Loading project...,Saving project..." && overlays.after === 0, JSON.stringify(overlays));

  // A viewer window's page shows no main layout.
  const viewer = await browser.newPage();
  const viewerUrl = new URL(appUrl);
  viewerUrl.search = "?mode=viewer&label=viewer-e2e";
  await viewer.goto(viewerUrl.href);
  await viewer.waitForSelector('[aria-label="Page Viewer"]', { timeout: 20000 });
  check("viewer mode: the page viewer's panel and no main layout", (await viewer.$('[data-testid="app-layout"]')) === null);
  await viewer.close();
}
