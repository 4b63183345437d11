// Controls in crowded places of the real window at its 1280 x 800, each pressed with a real X
// click at its centre (xdotool, under xvfb-run): the tool buttons and "More" while the search field
// with its hits fills the top bar, the wizard's switches at the foot of its scrolled step (where
// the web view's overlay scrollbar takes the clicks near the right edge), and the remove button
// of a PDF with a very long file name in the add-pages list. Back at 1280 x 800 from a window wide
// enough for the bar's extra buttons, the bar is the one it was. At 640 x 480 the top bar stays one
// row clear of the window buttons: "Save Project" as an icon takes a real click and saves, the
// tool buttons that left the bar are chosen from "More", and the open search field lies in reach.
//   node e2e/reach_window.e2e.mjs <korvanel> <fixture folder>
import path from "node:path";
import { existsSync } from "node:fs";
import { ANSWER_DIALOGS, clickTaken, keysTaken, mainWindowId, runWindowTest, until, windowGeometry, windowsNamed, xdotool } from "./webdriver.mjs";

// The centre of the first element matching a selector, in the page's client coordinates, with
// what a click there would hit (the element itself or something over it) and the window's width.
const PLACE = `const el = document.querySelector(arguments[0]);
  if (!el) return null;
  const b = el.getBoundingClientRect();
  if (b.width === 0) return null;
  const x = b.left + b.width / 2, y = b.top + b.height / 2;
  const top = document.elementFromPoint(x, y);
  return { x, y, hits: !!top && (top === el || el.contains(top)), inside: b.right <= innerWidth };`;

const TOOL_LABELS = ["Select", "Segment", "Linear", "Area", "Ruler", "Count", "Note", "Draw", "Highlight"];

// Every button shown in the title bar with its place, as PLACE gives it, and the bar's height.
const TITLE_BAR = `const bar = document.querySelector('[data-testid="title-bar"]');
  const buttons = [...bar.querySelectorAll("button")].filter((b) => b.getBoundingClientRect().width > 0).map((el) => {
    const b = el.getBoundingClientRect();
    const x = b.left + b.width / 2, y = b.top + b.height / 2;
    const top = document.elementFromPoint(x, y);
    return { label: el.getAttribute("aria-label") ?? el.textContent.trim(), text: el.textContent.trim(), x, y, hits: !!top && (top === el || el.contains(top)), inside: b.left >= 0 && b.right <= innerWidth };
  });
  return { height: bar.getBoundingClientRect().height, buttons };`;

await runWindowTest("reach window", "<korvanel> <fixtures>", async ({ args: [, fixtureDir], work, app, check }) => {
  const win = windowGeometry(windowsNamed("^Korvanel$")[0]);
  check("the window is 1280 x 800", win.WIDTH === 1280 && win.HEIGHT === 800, JSON.stringify(win));
  const place = (selector) => until(app, PLACE, selector, [selector]);
  const click = async (selector) => {
    const at = await place(selector);
    await clickTaken(app.sync, [win.X + at.x, win.Y + at.y], selector);
    return at;
  };

  // Every PDF the add-pages list is given comes back from the system dialog as this long name.
  const longName = `${"Level-03-North-Wing-Mechanical-Electrical-Plumbing-Coordination".repeat(3)}-rev-C.pdf`;
  const setup = await app.script(
    `const [pdf, chosen] = arguments;
    ${ANSWER_DIALOGS}
    globalThis.__E2E_DIALOG__ = (c) => (c === "plugin:dialog|open" ? [chosen] : undefined);
    const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().createProject("Reach Test");
    const added = await s().uploadPdfs([{ path: pdf, name: "letter.pdf" }]);
    s().setPageScale(s().currentPageId, { id: "arch-1-4", name: "quarter inch", category: "architectural", pixelsPerFoot: 54, displayUnit: "ft" });
    return added;`,
    path.join(fixtureDir, "letter.pdf"),
    path.join(work, longName),
  );
  check("setup: a project with a PDF and a scale", setup.ok === true, JSON.stringify(setup));

  // The search field open with hits: counter, previous and next stand in the bar too.
  xdotool("mousemove", "--sync", win.X + 700, win.Y + 300);
  await keysTaken(app.sync, "ctrl+f");
  await until(app, `return document.activeElement?.classList.contains("kv-search-input")`, "the search field to take the keys");
  xdotool("type", "--delay", 40, "sample");
  await until(app, `return !!document.querySelector('[aria-label="Next match"]')`, "the search hits");
  const tools = await app.sync(`return [...document.querySelectorAll('[data-testid="title-bar"] [role="toolbar"][aria-label="Tools"] button')].map((b) => b.getAttribute("aria-label"));`);
  const missed = [];
  for (const label of tools) {
    const selector = `[data-testid="title-bar"] [role="toolbar"][aria-label="Tools"] button[aria-label="${label}"]`;
    const at = await place(selector);
    if (!at.inside || !at.hits) {
      missed.push(`${label} ${JSON.stringify(at)}`);
      continue;
    }
    await clickTaken(app.sync, [win.X + at.x, win.Y + at.y], label);
    const pressed = await until(app, `return document.querySelector(arguments[0])?.getAttribute("aria-pressed") === "true" || null;`, `${label} pressed`, [selector], 5000).catch(() => false);
    if (!pressed) missed.push(`${label} not pressed`);
  }
  check("search open: a real click on each tool button's centre chooses that tool", tools.length === 9 && missed.length === 0, JSON.stringify({ tools, missed }));
  const more = await place('button[aria-label="More"]');
  check("search open: \"More\" lies in the window and takes the click", more.inside && more.hits, JSON.stringify(more));
  const search = await app.sync(`return !!document.querySelector(".kv-search-input")`);
  check("search open: the field stays open while the tools are chosen", search === true);
  await keysTaken(app.sync, "Escape");

  // The wizard's job step scrolled to its foot with the wheel: its switches take real clicks.
  await app.script(`globalThis.__KORVANEL_STORE__.getState().setSidebarView("estimates"); return true;`);
  await until(app, `return [...document.querySelectorAll("button")].some((b) => b.textContent.trim() === "Prepare Estimate/Quote")`, "the wizard button");
  await app.script(`[...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Prepare Estimate/Quote").click(); return true;`);
  await until(app, `return !!document.querySelector('[aria-label="Company Name"]')`, "Business Info");
  await app.script(`const el = document.querySelector('[aria-label="Company Name"]');
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(el, "Harbour Builders");
    el.dispatchEvent(new Event("input", { bubbles: true }));
    return true;`);
  await until(app, `const b = [...document.querySelectorAll("button")].find((e) => e.textContent.trim() === "Continue"); return b && !b.disabled && (b.click(), true);`, "Continue");
  const tax = '[role="switch"][aria-label="Include Tax"]';
  await until(app, `return !!document.querySelector(arguments[0])`, "the job step", [tax]);
  const grid = await place(".kv-wizard-grid");
  xdotool("mousemove", "--sync", win.X + grid.x, win.Y + grid.y);
  xdotool("click", "--repeat", 15, "--delay", 30, 5);
  await until(app, `const g = document.querySelector(".kv-wizard-grid"); return g.scrollTop + g.clientHeight >= g.scrollHeight - 1;`, "the step scrolled to its foot");
  for (const label of ["Include Tax", "Include Sub-items"]) {
    const selector = `[role="switch"][aria-label="${label}"]`;
    const at = await click(selector);
    const on = await until(app, `return document.querySelector(arguments[0]).getAttribute("aria-checked") === "true" || null;`, label, [selector], 5000).catch(() => false);
    check(`wizard: a real click on the centre of "${label}" switches it on`, on === true, JSON.stringify(at));
  }
  await keysTaken(app.sync, "Escape");
  await until(app, `return !document.querySelector('[role="dialog"]')`, "the wizard to close");

  // A PDF with a very long file name in the add-pages list: its remove button stays in reach.
  await app.script(`const s = globalThis.__KORVANEL_STORE__.getState();
    s.setSidebarView("pages");
    if (s.sidebarCollapsed) s.toggleSidebar();
    return true;`);
  await click('button[aria-label="Add more pages"]');
  await click(".kv-drop-area");
  await until(app, `return document.querySelectorAll(".kv-file-list li").length === 1`, "the chosen file in the list");
  const remove = await place(".kv-file-list li button");
  const dialog = await app.sync(`const b = document.querySelector('[data-testid="add-pages-dialog"]').getBoundingClientRect(); return { left: b.left, right: b.right };`);
  check("add pages: a very long file name keeps its remove button inside the dialog", remove.x > dialog.left && remove.x < dialog.right && remove.hits, JSON.stringify({ remove, dialog }));
  if (remove.inside) await clickTaken(app.sync, [win.X + remove.x, win.Y + remove.y], "the remove button");
  const left = await until(app, `return document.querySelectorAll(".kv-file-list li").length === 0 || null;`, "the file to go", [], 5000).catch(() => false);
  check("add pages: a real click on the remove button takes the file off the list", left === true);
  await keysTaken(app.sync, "Escape");
  await until(app, `return !document.querySelector('[role="dialog"]')`, "the add-pages dialog to close");

  const id = mainWindowId();
  const sizeTo = async (width, height) => {
    xdotool("windowsize", "--sync", id, width, height);
    await until(app, `return innerWidth === arguments[0] && innerHeight === arguments[1];`, `the window at ${width} x ${height}`, [width, height]);
    return windowGeometry(id);
  };
  await app.script(`document.querySelector('[data-testid="title-bar"] button[aria-label="Close (Esc)"]')?.click(); return true;`);
  await until(app, `return !document.querySelector(".kv-search-input")`, "the search field to close");
  // Made wide enough for the extra buttons and back, in one step each (as a maximised window comes
  // back): the bar at 1280 x 800 is the one it was before.
  const barAt1280 = async () => (await until(app, TITLE_BAR, "the title bar")).buttons.map((b) => `${b.label}:${b.text}`);
  const before = await barAt1280();
  await sizeTo(1600, 800);
  await sizeTo(1280, 800);
  const after = await barAt1280();
  check("1280 x 800 again after 1600 x 800: the top bar has the same buttons and texts", JSON.stringify(after) === JSON.stringify(before), JSON.stringify({ before, after }));

  // A 640 x 480 window, the side panel open, the search field closed: the top bar holds in one row.
  const small = await sizeTo(640, 480);
  const bar = await until(app, TITLE_BAR, "the title bar");
  const covered = bar.buttons.filter((b) => !b.hits || !b.inside).map((b) => b.label);
  const labels = bar.buttons.map((b) => b.label);
  check("640 x 480: the top bar stays one 48 px row", bar.height <= 49, JSON.stringify({ height: bar.height, labels }));
  check("640 x 480: no button of the bar lies under another or past the window's edge", covered.length === 0 && labels.includes("Save Project") && labels.includes("Close"), JSON.stringify({ covered, labels }));
  const save = bar.buttons.find((b) => b.label === "Save Project");
  check("640 x 480: \"Save Project\" gives way to an icon named by its label", save && save.text === "", JSON.stringify(save));
  const saved = path.join(work, "small-window.kvn");
  await app.script(`const target = arguments[0]; globalThis.__E2E_DIALOG__ = (c) => (c === "plugin:dialog|save" ? target : undefined); return true;`, saved);
  if (save) await clickTaken(app.sync, [small.X + save.x, small.Y + save.y], "Save Project");
  const wrote = await until(app, `return globalThis.__KORVANEL_STORE__.getState().projectFilePath === arguments[0] || null;`, "the save", [saved], 15000).catch(() => false);
  check("640 x 480: a real click on \"Save Project\" saves the project", wrote === true && existsSync(saved));

  // The tool buttons that left the bar are in "More", in their order, and chosen from there.
  const shownTools = TOOL_LABELS.filter((l) => labels.includes(l));
  const leftBar = TOOL_LABELS.filter((l) => !labels.includes(l));
  check("640 x 480: tool buttons leave the bar from the end", leftBar.length > 0 && JSON.stringify([...shownTools, ...leftBar]) === JSON.stringify(TOOL_LABELS), JSON.stringify({ shownTools, leftBar }));
  const moreButton = bar.buttons.find((b) => b.label === "More");
  if (moreButton) await clickTaken(app.sync, [small.X + moreButton.x, small.Y + moreButton.y], "More");
  const listed = await until(app, `const m = document.querySelector('[data-testid="top-bar-more"]'); return m && [...m.querySelectorAll('[role="menuitem"]')].filter((e) => e.getBoundingClientRect().width > 0).map((e) => e.textContent.trim());`, "the More menu").catch(() => []);
  check("640 x 480: \"More\" lists the tool buttons that left the bar first", JSON.stringify(listed.slice(0, leftBar.length)) === JSON.stringify(leftBar), JSON.stringify(listed));
  const last = leftBar[leftBar.length - 1];
  const item = await until(app, `const e = [...document.querySelectorAll('[data-testid="top-bar-more"] [role="menuitem"]')].find((x) => x.textContent.trim() === arguments[0]); if (!e) return null; const b = e.getBoundingClientRect(); return { x: b.left + b.width / 2, y: b.top + b.height / 2 };`, "the last tool in More", [last]).catch(() => null);
  if (item) await clickTaken(app.sync, [small.X + item.x, small.Y + item.y], last);
  const chosen = await until(app, `return globalThis.__KORVANEL_STORE__.getState().activeTool === arguments[0] || null;`, "the tool chosen", [last.toLowerCase()], 5000).catch(() => false);
  check(`640 x 480: a real click on "${last}" in "More" chooses it`, chosen === true);

  // The search field opened in the small window: a strip under the bar, every control of it in reach.
  await keysTaken(app.sync, "ctrl+f");
  await until(app, `return document.activeElement?.classList.contains("kv-search-input")`, "the search field to take the keys");
  xdotool("type", "--delay", 40, "sample");
  await until(app, `return !!document.querySelector('[aria-label="Next match"]')`, "the search hits");
  const searching = await until(app, TITLE_BAR, "the title bar while searching");
  const field = [];
  for (const selector of ['[aria-label="Search document"]', '[aria-label="Next match"]', '[aria-label="Close (Esc)"]']) field.push({ selector, ...(await place(selector)) });
  check("640 x 480, search open: the bar stays one 48 px row", searching.height <= 49, String(searching.height));
  check("640 x 480, search open: the field's controls lie in the window, under nothing", field.every((f) => f.hits && f.inside && f.x > 0), JSON.stringify(field));
  const closer = field[2];
  await clickTaken(app.sync, [small.X + closer.x, small.Y + closer.y], "Close (Esc)");
  const closed = await until(app, `return !document.querySelector(".kv-search-input") || null;`, "the field to close", [], 5000).catch(() => false);
  check("640 x 480, search open: a real click on \"Close (Esc)\" closes the field", closed === true);

  // Back at 1280 x 800 the whole bar is there again.
  await sizeTo(1280, 800);
  const wide = await until(app, `const r = (() => { ${TITLE_BAR} })(); return r.buttons.some((b) => b.text === "Save Project") ? r : null;`, "the whole bar again").catch(() => null);
  check("1280 x 800 again: the text buttons and every tool button stand in the bar", !!wide && TOOL_LABELS.every((l) => wide.buttons.some((b) => b.label === l)), JSON.stringify(wide?.buttons.map((b) => b.label)));
});
