// Row buttons of every list that has them, pressed with a real X click at their centre in the real
// window at 900 x 600 and 1280 x 720, with the side panel dragged to its narrowest and its widest:
// the takeoff table's actions (first and last row), the page list's and the project list's
// buttons shown on hover, the estimates table's sub-item toggles, the properties' variable and
// sub-item rows, and the auto-count list's Accept and Reject. Before a press the row is
// scrolled into view as a user would; the press counts only when the page takes it on that very
// button (not the web view's overlay scrollbar, not a clipped or covered cell). While the presses
// run, the page swallows them, so that nothing is deleted between two.
//   node e2e/reach_lists_window.e2e.mjs <korvanel> <fixture folder>
import { readFileSync } from "node:fs";
import path from "node:path";
import { mainWindowId, runWindowTest, until, windowGeometry, xdotool } from "./webdriver.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Swallows presses and records, for each click, the aria-label or text of the button it reached.
const SWALLOW = `globalThis.__E2E_PRESSED__ = [];
  if (!globalThis.__E2E_SWALLOWING__) {
    globalThis.__E2E_SWALLOWING__ = true;
    for (const type of ["pointerdown", "mousedown", "pointerup", "mouseup", "click"])
      window.addEventListener(type, (e) => {
        if (!globalThis.__E2E_SWALLOW__) return;
        if (type === "click") globalThis.__E2E_PRESSED__.push(e.target.closest("button")?.dataset.e2eProbe ?? null);
        e.stopPropagation();
        e.preventDefault();
      }, true);
  }
  return true;`;

// Marks the button and brings its row into view; answers the row's centre (for the hover) or null.
const MARK = `const [selector, index] = arguments;
  const all = [...document.querySelectorAll(selector)];
  const button = all.at(index);
  if (!button) return null;
  document.querySelectorAll("[data-e2e-probe]").forEach((b) => delete b.dataset.e2eProbe);
  button.dataset.e2eProbe = "probe";
  const row = button.closest("tr, li, .kv-page-item, .kv-pdf-header, .kv-list-row") ?? button;
  row.scrollIntoView({ block: "nearest", inline: "nearest" });
  const r = row.getBoundingClientRect();
  return { count: all.length, x: r.left + Math.min(r.width / 2, 40), y: r.top + r.height / 2 };`;

// A pointer move that returns at once when the pointer is there already (xdotool's --sync would
// wait for a motion that never comes).
let pointer = null;
function moveTo(x, y) {
  const at = [Math.round(x), Math.round(y)];
  if (pointer?.[0] !== at[0] || pointer?.[1] !== at[1]) xdotool("mousemove", "--sync", ...at);
  pointer = at;
}

// The marked button's centre once it is shown, with what it lies in: the window and its scroller.
const CENTRE = `const b = document.querySelector("[data-e2e-probe]");
  const r = b?.getBoundingClientRect();
  if (!r || r.width === 0 || getComputedStyle(b).visibility === "hidden") return null;
  const x = r.left + r.width / 2, y = r.top + r.height / 2;
  let box = { left: 0, top: 0, right: innerWidth, bottom: innerHeight };
  for (let e = b.parentElement; e; e = e.parentElement) {
    const s = getComputedStyle(e);
    if (!/(auto|scroll|hidden)/.test(s.overflowX + s.overflowY)) continue;
    const q = e.getBoundingClientRect();
    box = { left: Math.max(box.left, q.left), top: Math.max(box.top, q.top), right: Math.min(box.right, q.right), bottom: Math.min(box.bottom, q.bottom) };
  }
  return { x, y, shown: x > box.left && x < box.right && y > box.top && y < box.bottom };`;

await runWindowTest("reach lists window", "<korvanel> <fixtures>", async ({ args: [, fixtureDir], app, check }) => {
  const id = mainWindowId();
  const [sample] = readFileSync(path.join(fixtureDir, "symbols.txt"), "utf8").trim().split("\n").map((l) => l.split(" ").map(Number));
  const setup = await app.script(
    `const [letter, sheets, symbols] = arguments;
    const s = () => globalThis.__KORVANEL_STORE__.getState();
    for (const name of ["Reach A", "Reach B", "Reach C", "Reach D", "Reach E", "Reach F", "Reach G", "Reach H", "Reach I", "Reach J", "Reach K", "Reach L", "Reach M", "Reach N", "Reach O", "Reach P"]) s().createProject(name);
    await globalThis.__KORVANEL_PERSISTENCE__.flush();
    s().createProject("Reach Lists");
    const added = await s().uploadPdfs([{ path: letter, name: "letter.pdf" }, { path: sheets, name: "sheet_set_40.pdf" }, { path: symbols, name: "symbols.pdf" }]);
    const pageId = s().currentPageId;
    for (let i = 0; i < 30; i++)
      s().addMarkup({ id: "area-" + i, type: "area", pageId, paths: [[{ x: 10 + i, y: 10 }, { x: 400, y: 10 }, { x: 400, y: 400 }]], properties: { name: "Room " + i, color: "#2563eb", unitCost: 2 } });
    const many = (make) => Array.from({ length: 15 }, (_, i) => make(i));
    const subItems = many((i) => ({ id: "s" + i, name: "Stud " + i, unit: "ea", unitPrice: 3, quantityFormula: "qty" }));
    for (const m of s().currentProject.markups[pageId]) s().updateMarkup(m.id, { properties: { ...m.properties, subItems } });
    s().updateMarkup("area-0", { properties: { ...s().currentProject.markups[pageId][0].properties,
      variables: many((i) => ({ id: "v" + i, name: "height" + i, value: i + 1, unit: "ft", showLabel: false })) } });
    s().setSelectedMarkupIds(["area-0"]);
    await globalThis.__KORVANEL_PERSISTENCE__.flush();
    await s().refreshProjects();
    return { ok: added.ok, pdfs: s().currentProject.pdfs.map((p) => p.id), projects: s().projects.length };`,
    path.join(fixtureDir, "letter.pdf"),
    path.join(fixtureDir, "sheet_set_40.pdf"),
    path.join(fixtureDir, "symbols.pdf"),
  );
  check("setup: three PDFs, 30 markups on the first page and 17 stored projects", setup.ok === true && setup.pdfs.length === 3 && setup.projects === 17, JSON.stringify(setup));
  await app.sync(SWALLOW);

  /** Presses the button `index` of `selector` (negative from the end) with a real click; answers
   * what went wrong, or null when the button took it. */
  async function press(selector, index) {
    const win = windowGeometry(id);
    const row = await app.sync(MARK, [selector, index]);
    if (!row) return "no such button";
    await sleep(50);
    moveTo(win.X + row.x, win.Y + row.y);
    const at = await until(app, CENTRE, "the button to show", [], 5000).catch(() => null);
    if (!at) return "never shown";
    if (!at.shown) return `outside its list at ${Math.round(at.x)},${Math.round(at.y)}`;
    await app.sync(`globalThis.__E2E_PRESSED__ = []; globalThis.__E2E_SWALLOW__ = true; return true;`);
    moveTo(win.X + at.x, win.Y + at.y);
    xdotool("click", 1);
    const pressed = await until(app, `return globalThis.__E2E_PRESSED__.length > 0 ? globalThis.__E2E_PRESSED__ : null;`, "the click", [], 2000).catch(() => []);
    await app.sync(`globalThis.__E2E_SWALLOW__ = false; return true;`);
    return pressed[0] === "probe" ? null : `the click at ${Math.round(at.x)},${Math.round(at.y)} reached ${JSON.stringify(pressed)}`;
  }

  /** Drags the side panel's right edge with the real pointer to x (window coordinates). */
  async function dragSidebarTo(x) {
    const win = windowGeometry(id);
    const edge = await until(app, `const r = document.querySelector(".kv-sidebar-resize")?.getBoundingClientRect(); return r && { x: r.left + r.width / 2, y: r.top + r.height / 2 };`, "the panel's edge");
    moveTo(win.X + edge.x, win.Y + edge.y);
    xdotool("mousedown", 1);
    for (const step of [0.25, 0.5, 0.75, 1]) moveTo(win.X + edge.x + (x - edge.x) * step, win.Y + edge.y);
    xdotool("mouseup", 1);
    return app.sync(`return Math.round(document.querySelector(".kv-sidebar-panel").getBoundingClientRect().width);`);
  }

  const view = (name) =>
    app.script(`const s = globalThis.__KORVANEL_STORE__.getState(); s.setSidebarView(arguments[0]); if (s.sidebarCollapsed) s.toggleSidebar(); return true;`, name);
  const takeoff = '[data-testid="takeoff-table"] tr.kv-takeoff-row button';
  const lists = [
    ["takeoff table, first row", "pages", [[takeoff, 0], [takeoff, 1], [takeoff, 2]]],
    ["takeoff table, last row", "pages", [[takeoff, -3], [takeoff, -2], [takeoff, -1]]],
    ["page list", "pages", [['.kv-page-item button[aria-label="Delete page"]', 0], ['.kv-page-item button[aria-label="Delete page"]', -1], ['.kv-pdf-header button[aria-label="Delete file set"]', -1]]],
    ["project list", "projects", [['.kv-project-row button[aria-label="Delete project"]', 0], ['.kv-project-row button[aria-label="Delete project"]', -1]]],
    ["variable list", "properties", [['.kv-list-row button[aria-label="Delete variable"]', 0], ['.kv-list-row button[aria-label="Delete variable"]', -1]], "Variables"],
    ["estimates table", "estimates", [['[data-testid="estimate-row"] button', 0], ['[data-testid="estimate-row"] button', -1]]],
    ["sub-item list", "properties", [['.kv-sub-item button[aria-label="Edit sub-item"]', 0], ['.kv-sub-item button[aria-label="Edit sub-item"]', -1]], "BOM"],
  ];

  for (const [width, height] of [[900, 600], [1280, 720]]) {
    xdotool("windowsize", "--sync", id, width, height);
    await until(app, `return innerWidth === arguments[0] && innerHeight === arguments[1];`, `the window at ${width} x ${height}`, [width, height]);
    for (const [side, to] of [["narrowest", 0], ["widest", 2000]]) {
      await view("pages");
      const panel = await dragSidebarTo(to);
      const where = `${width} x ${height}, side panel ${side} (${panel})`;
      for (const [name, sidebarView, buttons, tab] of lists) {
        await view(sidebarView);
        if (tab) await until(app, `const t = [...document.querySelectorAll('[data-testid="properties-panel"] [role="tab"]')].find((b) => b.textContent === arguments[0]); return !!t && (t.click(), true);`, `the ${tab} tab`, [tab]);
        await sleep(300);
        const missed = [];
        for (const [selector, index] of buttons) {
          const why = await press(selector, index);
          if (why) missed.push(`${selector} #${index}: ${why}`);
        }
        check(`${where}: the ${name}'s buttons take real clicks`, missed.length === 0, missed.join(" | "));
      }
    }
  }

  // The auto-count list of twelve candidates scrolls in its panel: Accept and Reject at either end.
  xdotool("windowsize", "--sync", id, 900, 600);
  await until(app, `return innerWidth === 900 && innerHeight === 600;`, "the window at 900 x 600");
  await dragSidebarTo(2000);
  const scanned = await app.script(
    `const [pdfId, region] = arguments;
    const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().setCurrentPageId(pdfId + ":0");
    s().startAutoCount(null);
    s().setAutoCountRegion(region);
    for (const end = Date.now() + 60000; Date.now() < end && s().autoCountCandidates.length < 12; ) await new Promise((r) => setTimeout(r, 100));
    return s().autoCountCandidates.length;`,
    setup.pdfs[2],
    { x: sample[0], y: sample[1], width: sample[2], height: sample[3] },
  );
  check("auto-count: the scan lists its twelve candidates", scanned === 12, String(scanned));
  await until(app, `return document.querySelectorAll('[data-testid="auto-count-list"] li').length === 12;`, "the twelve rows");
  const missed = [];
  for (const index of [0, -1]) {
    const why = await press('[data-testid="auto-count-list"] li button', index);
    if (why) missed.push(`#${index}: ${why}`);
  }
  check("900 x 600, side panel widest: the auto-count list's buttons take real clicks", missed.length === 0, missed.join(" | "));
});
