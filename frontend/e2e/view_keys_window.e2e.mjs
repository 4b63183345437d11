// Keys that belong to a control, as real keys (xdotool, under xvfb-run): the takeoff table's
// "Columns" menu moves a column with the arrow keys and Enter alone (its reorder arrows are
// reached like its other items, and the keyboard stays with the moved column), and letters typed
// into a focused unit list pick a unit without panning or fitting the page behind it. On German
// and Russian layouts, AltGr symbols are no shortcut and Cyrillic letters act as their keys.
//   node e2e/view_keys_window.e2e.mjs <korvanel> <fixture folder>
import { execFileSync } from "node:child_process";
import path from "node:path";
import { inputTaken, keysTaken, runWindowTest, until, windowGeometry, windowsNamed, xdotool } from "./webdriver.mjs";

const FOCUSED = `const e = document.activeElement; return (e?.getAttribute("aria-label") ?? e?.textContent ?? "").trim();`;
const HEADERS = `return [...document.querySelectorAll('[data-testid="takeoff-table"] thead th')].map((t) => t.textContent.trim()).filter(Boolean);`;
const VIEW = `return JSON.stringify(globalThis.__KORVANEL_PAGE_CANVAS__.getView());`;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

await runWindowTest("view keys window", "<korvanel> <fixtures>", async ({ args: [, fixtureDir], app, check }) => {
  const setup = await app.script(
    `const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().createProject("Column Keys");
    const added = await s().uploadPdfs([{ path: arguments[0], name: "letter.pdf" }]);
    const pageId = s().currentPageId;
    s().setPageScale(pageId, { id: "arch-1-4", name: "quarter inch", category: "architectural", pixelsPerFoot: 54, displayUnit: "ft" });
    s().addMarkup({ id: "floor", type: "area", pageId, paths: [[{ x: 100, y: 100 }, { x: 640, y: 100 }, { x: 640, y: 640 }, { x: 100, y: 640 }]],
      properties: { name: "Floor", color: "#3b82f6", value: 540 * 540, unit: "ft²" } });
    s().setSelection([]);
    const shown = () => { const c = globalThis.__KORVANEL_PAGE_CANVAS__; return c && c.shownPage() === pageId && !c.isLoading(); };
    for (const end = Date.now() + 60000; Date.now() < end && !shown(); ) await new Promise((r) => setTimeout(r, 50));
    return added.ok && shown();`,
    path.join(fixtureDir, "letter.pdf"),
  );
  check("setup: a shown page with one area", setup === true, JSON.stringify(setup));
  const win = windowGeometry(windowsNamed("^Korvanel$")[0]);
  xdotool("mousemove", "--sync", win.X + 700, win.Y + 300);
  await until(app, `return document.querySelectorAll('[data-testid="takeoff-table"] .kv-takeoff-row').length === 1`, "the table's row");

  // The menu by keys alone: Enter opens it, Down walks its items down to the reorder arrows.
  await app.sync(`[...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Columns").focus(); return true;`);
  await keysTaken(app.sync, "Return");
  await until(app, `return !!document.querySelector('[role="menu"]')`, "the columns menu");
  let reached = false;
  for (let i = 0; i < 16 && !reached; i++) {
    await keysTaken(app.sync, "Down");
    reached = (await app.sync(FOCUSED)) === "Move Color right";
  }
  check("Columns menu: the Down key reaches a reorder arrow", reached, await app.sync(FOCUSED));
  await keysTaken(app.sync, "Return");
  const once = await until(app, `const h = (() => { ${HEADERS} })(); return h[1] === "Color" ? h : null;`, "Color in second place", [], 5000).catch(() => null);
  const open = await app.sync(`return !!document.querySelector('[role="menu"]')`);
  check("Columns menu: Enter on the arrow moves Color right and leaves the menu open", once?.[0] === "Name" && open, JSON.stringify({ once, open }));
  await until(app, `return document.activeElement?.getAttribute("aria-label") === "Move Color right"`, "the moved column's arrow", [], 5000).catch(() => null);
  await keysTaken(app.sync, "Return");
  const twice = await until(app, `const h = (() => { ${HEADERS} })(); return h[2] === "Color" ? h : null;`, "Color in third place", [], 5000).catch(() => null);
  check("Columns menu: Enter again moves the same column on", twice?.join() === "Name,Value,Color,Unit Price,Total", JSON.stringify({ twice, focused: await app.sync(FOCUSED) }));
  await keysTaken(app.sync, "Escape");
  await until(app, `return !document.querySelector('[role="menu"]')`, "the menu to close");

  // Letters typed into the focused unit list: the list takes them, the page view stays.
  await app.sync(`globalThis.__KORVANEL_STORE__.getState().setSelection(["floor"]); globalThis.__KORVANEL_STORE__.getState().setSidebarView("properties"); return true;`);
  await until(app, `const e = document.querySelector('select[aria-label="Unit"]'); if (!e) return false; e.focus(); return document.activeElement === e;`, "the focused unit list");
  await app.sync(`globalThis.__KORVANEL_PAGE_CANVAS__.setView({ scale: 0.5, x: -40, y: -60 }); return true;`);
  const before = await app.sync(VIEW);
  await keysTaken(app.sync, "y", "w", "f");
  const unit = await until(app, `const m = globalThis.__KORVANEL_STORE__.getState().currentProject.markups[globalThis.__KORVANEL_STORE__.getState().currentPageId][0]; return m.properties.unit !== "ft²" ? m.properties.unit : null;`, "the typed unit", [], 5000).catch(() => null);
  const after = await app.sync(VIEW);
  check("unit list: typed letters pick a unit", typeof unit === "string" && unit.length > 0, String(unit));
  check("unit list: W and F typed there neither pan nor fit the page", after === before, `${before} -> ${after}`);

  // Other layouts, outside any field: on a German one AltGr+M types "µ" and AltGr+V "“", which
  // are no shortcut of M or V (WebKitGTK reports AltGr as no modifier); on a Russian one the keys
  // of V and W ("м", "ц") pick the select tool and pan, as V and W do.
  await app.sync(`document.activeElement?.blur(); globalThis.__KORVANEL_STORE__.getState().setActiveTool("area"); return true;`);
  const state = () => app.sync(`const s = globalThis.__KORVANEL_STORE__.getState(); return { monochrome: s.preferences.pdfMonochrome, tool: s.activeTool };`);
  try {
    execFileSync("setxkbmap", ["de"]);
    const start = await state();
    await keysTaken(app.sync, "ISO_Level3_Shift+m", "ISO_Level3_Shift+v");
    const altGr = await state();
    await keysTaken(app.sync, "m");
    const plainM = await state();
    check("German AltGr+M and AltGr+V: neither monochrome nor the select tool", JSON.stringify(altGr) === JSON.stringify(start), JSON.stringify({ start, altGr }));
    check("German M: monochrome", plainM.monochrome !== start.monochrome, JSON.stringify(plainM));
    execFileSync("setxkbmap", ["ru"]);
    const unpanned = JSON.parse(await app.sync(VIEW));
    await inputTaken(app.sync, "keydown", () => xdotool("keydown", "Cyrillic_tse"));
    await sleep(300);
    xdotool("keyup", "Cyrillic_tse");
    const panned = JSON.parse(await app.sync(VIEW));
    check("Russian ц held: the view pans as with W", panned.y > unpanned.y && panned.x === unpanned.x, JSON.stringify({ unpanned, panned }));
    await keysTaken(app.sync, "Cyrillic_em");
    check("Russian м: the select tool", (await state()).tool === "select", JSON.stringify(await state()));
  } finally {
    execFileSync("setxkbmap", ["us"]);
  }
});
