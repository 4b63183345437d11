// The soak's actions: each is a plain record in world coordinates (so a log replays), made by
// `nextAction` from a seeded random source and what the window shows, and carried out by
// `perform` with real pointer and key input through the harness.
import { sleep, tapLetter } from "./pageSteps.mjs";
import { MID_SHAPE_WEIGHTS, midShapeAction, performMidShape } from "./soakMidShape.mjs";
import { canonicalText, closedOnFirstCornerFault, markupsText, unchangedByEndedDrag } from "./soakModel.mjs";

export const TOOL_KEYS = { area: "1", linear: "2", segment: "3", count: "4", note: "5" };
const BREAK_KEYS = ["Control+z", "Control+Shift+z", "Delete", "Escape", "PageDown", "PageUp", "v", "1", "2", "4", "Control+c", "Control+v", "ArrowLeft", "f", "c", "r", "x", "Control+s", "Control+Shift+s", "Control+o"];
/** Tool keys and the tool each chooses: a shortcut pressed after a dialog or field has closed must reach the window. */
const SHORTCUT_TOOLS = [["2", "linear"], ["4", "count"], ["1", "area"], ["3", "segment"]];
const PRESETS = [`1/4" = 1'0"`, `1/8" = 1'0"`, `1" = 20'`, "1:50", "1:100", `3/16" = 1'0"`];

/** What the generator needs to know of the window now (read, never changed). */
export async function readScene(page) {
  return page.evaluate(async () => {
    const s = globalThis.__KORVANEL_STORE__.getState();
    const pageId = s.currentPageId;
    const [docId, index] = pageId ? [pageId.slice(0, pageId.lastIndexOf(":")), Number(pageId.slice(pageId.lastIndexOf(":") + 1))] : [null, 0];
    const box = docId ? await globalThis.__KORVANEL_SHELL__.invoke("get_page_dimensions", { id: docId, pageIdx: index }).catch(() => null) : null;
    const r = document.querySelector('[data-testid="page-surface"]')?.getBoundingClientRect();
    return {
      pageId,
      hasScale: !!(pageId && s.currentProject.pageMetadata[pageId]?.scale),
      markups: (pageId && s.currentProject.markups[pageId]) || [],
      // The box is [x0, y0, x1, y1] in PDF points; the world is 3 units a point.
      pageWorld: box ? { w: (box[2] - box[0]) * 3, h: (box[3] - box[1]) * 3 } : { w: 1836, h: 2376 },
      view: globalThis.__KORVANEL_PAGE_CANVAS__?.getView() ?? null,
      surface: r ? { x: r.left, y: r.top, w: r.width, h: r.height } : null,
      rows: document.querySelectorAll('[data-testid="takeoff-table"] tbody tr.kv-takeoff-row').length,
      pageButtons: document.querySelectorAll('[data-testid="pages-view"] .kv-page-button').length,
      pages: s.currentProject.pdfs.reduce((n, p) => n + p.pageCount, 0),
    };
  });
}

/** The current page's size in world units, or null without a page. */
const readSceneBox = (page) => readScene(page).then((scene) => (scene.pageId ? scene.pageWorld : null));

/** The world rectangle both on the page and on screen, shrunk by a margin; null when too small. */
function drawable(scene) {
  const { view, surface, pageWorld } = scene;
  if (!view || !surface) return null;
  const x0 = Math.max(0, -view.x / view.scale);
  const y0 = Math.max(0, -view.y / view.scale);
  const x1 = Math.min(pageWorld.w, (surface.w - view.x) / view.scale);
  const y1 = Math.min(pageWorld.h, (surface.h - view.y) / view.scale);
  const m = 20 / view.scale;
  if (x1 - x0 < 6 * m || y1 - y0 < 6 * m) return null;
  return { x0: x0 + m, y0: y0 + m, x1: x1 - m, y1: y1 - m };
}

const round = (v) => Math.round(v * 10) / 10;
const pt = (x, y) => [round(x), round(y)];

function polygon(rng, area, sides) {
  const r = rng.range(0.05, 0.2) * Math.min(area.x1 - area.x0, area.y1 - area.y0);
  const cx = rng.range(area.x0 + r, area.x1 - r);
  const cy = rng.range(area.y0 + r, area.y1 - r);
  const angles = Array.from({ length: sides }, () => rng.range(0, 2 * Math.PI)).sort((a, b) => a - b);
  return angles.map((a) => pt(cx + r * Math.cos(a), cy + r * Math.sin(a)));
}

/** A viewport point (as fractions of its size) away from the middle, where a centred dialog sits. */
const outsidePoint = (rng) => (rng.chance(0.5) ? [rng.pick([0.03, 0.12, 0.88, 0.97]), rng.range(0.05, 0.95)] : [rng.range(0.05, 0.95), rng.pick([0.04, 0.96])]).map((v) => Math.round(v * 100) / 100);

/** The corners of a ring round a random centre, far enough apart on screen that none lands on another's pixel. */
function ringCorners(rng, area, sides) {
  const r = rng.range(0.15, 0.3) * Math.min(area.x1 - area.x0, area.y1 - area.y0);
  const cx = rng.range(area.x0 + r, area.x1 - r);
  const cy = rng.range(area.y0 + r, area.y1 - r);
  const step = (2 * Math.PI) / sides;
  return Array.from({ length: sides }, (_, i) => i * step + rng.range(-0.3, 0.3) * step).map((a) => pt(cx + r * Math.cos(a), cy + r * Math.sin(a)));
}

const inside = (area, rng) => pt(rng.range(area.x0, area.x1), rng.range(area.y0, area.y1));

function pointInRing(p, ring) {
  let hit = false;
  for (let i = 0, j = ring.length - 1; i < ring.length; j = i++) {
    const a = ring[i];
    const b = ring[j];
    if (a.y > p.y !== b.y > p.y && p.x < ((b.x - a.x) * (p.y - a.y)) / (b.y - a.y) + a.x) hit = !hit;
  }
  return hit;
}

/** A place that picks the markup with the select tool: an edge's middle, or a count's point. */
function grabPoint(markup) {
  const path = markup.paths[0];
  if (markup.type === "count") return pt(path[0].x, path[0].y);
  return pt((path[0].x + path[1].x) / 2, (path[0].y + path[1].y) / 2);
}

const visibleMarkups = (scene) => scene.markups.filter((m) => !m.properties.hidden && m.paths.length > 0 && m.paths[0].length >= (m.type === "count" ? 1 : 2) && m.type !== "legend");

/** Action kinds and how often each comes. */
const ACTION_WEIGHTS = [
  ["area", 10], ["rect", 3], ["linear", 6], ["segment", 4], ["count", 6], ["note", 1], ["abandon", 2],
  ["cutout", 4], ["click", 3], ["box", 2], ["vertex", 6], ["move", 3], ["arrows", 2], ["delete", 4],
  ["undo", 8], ["redo", 5], ["copy", 2], ["page", 4], ["pick", 2], ["wheel", 3], ["pan", 2], ["fit", 1],
  ["preset", 2], ["calibrate", 2], ["rename", 3], ["price", 3], ["hide", 1], ["record", 2],
  ["estimates", 2], ["save", 2], ["reopen", 1], ["drawBreak", 5], ["dragBreak", 4], ["dblclick", 2],
  ["highlight", 1], ["ruler", 1], ["freehand", 1], ["legend", 1], ["renamePage", 1],
  ["dragEnd", 4], ["ringClose", 3], ["relaunch", 1], ["keysDialog", 2], ["search", 2], ["earlyInput", 1],
  ["still", 6], ["openTwice", 1], ["saveTwice", 1], ["readd", 1], ...MID_SHAPE_WEIGHTS,
];

/** What changes under a still pointer mid-shape before the next click: keys, the snap button, the view, the page. */
const STILL_CHANGES = [
  { k: "shift", release: true }, { k: "shift", release: false }, { k: "snapKey" }, { k: "snapButton" },
  { k: "wheel", dy: -200 }, { k: "wheel", dy: 200 }, { k: "hold", key: "w" }, { k: "hold", key: "a" },
  { k: "hold", key: "s" }, { k: "hold", key: "d" }, { k: "PageDown" },
];

/** The next action (of `kinds` when given): random but one an estimator could take in the window as it is. */
export function nextAction(rng, scene, step, kinds = null) {
  const area = drawable(scene);
  if (!area) return { t: "fit" };
  // Only what is on screen: a press below the canvas would land on the takeoff table.
  const onScreen = ([x, y]) => x >= area.x0 && x <= area.x1 && y >= area.y0 && y <= area.y1;
  const clamp = ([x, y]) => pt(Math.min(area.x1, Math.max(area.x0, x)), Math.min(area.y1, Math.max(area.y0, y)));
  const targets = visibleMarkups(scene).filter((m) => onScreen(grabPoint(m)));
  const editable = targets.filter((m) => ["area", "linear", "segment"].includes(m.type));
  const kind = rng.weighted(ACTION_WEIGHTS.filter(([k]) => !kinds || kinds.includes(k)));
  /** A drag of a shown vertex of a measured markup, or null when none is on screen. */
  const vertexDrag = () => {
    if (editable.length === 0) return null;
    const m = rng.pick(editable);
    const vertices = m.paths.flat().filter((v) => onScreen([v.x, v.y]));
    if (vertices.length === 0) return null;
    const v = rng.pick(vertices);
    const d = rng.range(10, 200);
    const a = rng.range(0, 2 * Math.PI);
    return { t: "vertex", sel: grabPoint(m), from: pt(v.x, v.y), to: clamp([v.x + d * Math.cos(a), v.y + d * Math.sin(a)]) };
  };
  if (MID_SHAPE_WEIGHTS.some(([k]) => k === kind)) {
    if (!scene.hasScale) return { t: "preset", name: rng.pick(PRESETS) };
    return midShapeAction(kind, rng, { inside: () => inside(area, rng), grabs: targets.map(grabPoint), vertexDrag, rows: scene.rows, step }) ?? { t: "fit" };
  }
  const measuring = ["area", "rect", "linear", "segment", "count", "abandon", "record", "drawBreak", "dblclick", "ringClose", "still"].includes(kind);
  if (measuring && !scene.hasScale) return rng.chance(0.7) ? { t: "preset", name: rng.pick(PRESETS) } : { t: "calibrate", pts: [inside(area, rng), inside(area, rng)], text: `${rng.int(2, 40)}'`, outside: outsidePoint(rng) };
  switch (kind) {
    case "area": return { t: "draw", tool: "area", pts: polygon(rng, area, rng.int(3, 6)), finish: "Enter" };
    case "rect": return { t: "draw", tool: "area", pts: [inside(area, rng), inside(area, rng)], shift: true };
    case "linear": return { t: "draw", tool: "linear", pts: Array.from({ length: rng.int(2, 4) }, () => inside(area, rng)), finish: "Enter" };
    case "segment": return { t: "draw", tool: "segment", pts: Array.from({ length: 2 * rng.int(1, 2) }, () => inside(area, rng)) };
    case "count": return { t: "draw", tool: "count", pts: Array.from({ length: rng.int(1, 5) }, () => inside(area, rng)) };
    case "note": return { t: "draw", tool: "note", pts: [inside(area, rng), inside(area, rng)], text: `note ${step}`, outside: outsidePoint(rng) };
    case "abandon": return { t: "draw", tool: rng.pick(["area", "linear"]), pts: [inside(area, rng), inside(area, rng)], finish: "Escape" };
    case "cutout": {
      const areas = targets.filter((m) => m.type === "area");
      if (areas.length === 0) return { t: "draw", tool: "area", pts: polygon(rng, area, 4), finish: "Enter" };
      const m = rng.pick(areas);
      const holes = new Set(m.properties.holeIndices ?? []);
      const ringIndex = m.paths.findIndex((_, i) => !holes.has(i));
      if (ringIndex < 0) return { t: "fit" };
      const ring = m.paths[ringIndex];
      const cx = ring.reduce((s, p) => s + p.x, 0) / ring.length;
      const cy = ring.reduce((s, p) => s + p.y, 0) / ring.length;
      const size = Math.max(4, Math.min(...ring.map((p) => Math.hypot(p.x - cx, p.y - cy))) * 0.4);
      const hole = [pt(cx - size, cy - size), pt(cx + size, cy - size), pt(cx + size, cy + size), pt(cx - size, cy + size)];
      if (!pointInRing({ x: cx, y: cy }, ring) || !hole.every(onScreen)) return { t: "click", at: grabPoint(m) };
      return { t: "cutout", at: pt(cx, cy), pts: rng.chance(0.8) ? hole : hole.slice(0, 2) };
    }
    case "click": return targets.length ? { t: "click", at: grabPoint(rng.pick(targets)) } : { t: "click", at: inside(area, rng) };
    case "box": return { t: "box", from: inside(area, rng), to: inside(area, rng) };
    case "vertex": return vertexDrag() ?? { t: "fit" };
    case "move": {
      if (targets.length === 0) return { t: "fit" };
      const at = grabPoint(rng.pick(targets));
      return { t: "move", sel: at, to: clamp([at[0] + rng.range(-150, 150), at[1] + rng.range(-150, 150)]) };
    }
    case "arrows": return targets.length ? { t: "arrows", sel: grabPoint(rng.pick(targets)), keys: Array.from({ length: rng.int(1, 4) }, () => rng.pick(["ArrowLeft", "ArrowRight", "ArrowUp", "Shift+ArrowDown"])) } : { t: "fit" };
    case "delete": return targets.length ? { t: "delete", sel: grabPoint(rng.pick(targets)) } : { t: "fit" };
    case "undo": return { t: "undo", n: rng.int(1, 4) };
    case "redo": return { t: "redo", n: rng.int(1, 3) };
    case "copy": return targets.length ? { t: "copy", sel: grabPoint(rng.pick(targets)), page: rng.pick([null, "PageDown", "PageUp"]) } : { t: "fit" };
    case "page": return { t: "page", key: rng.pick(["PageDown", "PageUp"]) };
    case "pick": return { t: "pick", index: rng.int(0, scene.pages - 1) };
    case "wheel": return { t: "wheel", at: inside(area, rng), dy: rng.pick([-300, -150, 150, 300]) };
    case "pan": return { t: "pan", from: inside(area, rng), by: [rng.int(-250, 250), rng.int(-250, 250)] };
    case "fit": return { t: "fit" };
    case "preset": return { t: "preset", name: rng.pick(PRESETS) };
    case "calibrate": return { t: "calibrate", pts: [inside(area, rng), inside(area, rng)], text: rng.pick([`${rng.int(2, 40)}'`, `${rng.int(2, 30)}' ${rng.int(0, 11)}"`, `${rng.int(1, 9)}.5`]), outside: outsidePoint(rng) };
    case "rename": return targets.length ? { t: "field", sel: grabPoint(rng.pick(targets)), label: "Name", value: `Item ${step}` } : { t: "fit" };
    case "price": {
      const priced = targets.filter((m) => ["area", "linear", "segment", "count"].includes(m.type));
      if (priced.length === 0) return { t: "fit" };
      const label = rng.pick(["Unit Price ($)", "Unit Price ($)", "Waste %", "Markup %"]);
      return { t: "field", sel: grabPoint(rng.pick(priced)), label, value: String(rng.pick([0, 1.25, 3, 12.5, 40, 99.99])) };
    }
    case "hide": return scene.rows ? { t: "hide", row: rng.int(0, scene.rows - 1) } : { t: "fit" };
    case "record": return scene.rows ? { t: "record", row: rng.int(0, scene.rows - 1), page: rng.pick([null, null, "PageDown", "PageUp"]), pts: [inside(area, rng), inside(area, rng), inside(area, rng)] } : { t: "fit" };
    // Keys and tool changes in the middle of a shape, and in the middle of a drag.
    case "drawBreak": {
      const tool = rng.pick(["area", "linear", "segment", "count"]);
      const key = rng.pick(BREAK_KEYS);
      return { t: "drawBreak", tool, before: Array.from({ length: rng.int(1, 3) }, () => inside(area, rng)), key, after: Array.from({ length: rng.int(0, 3) }, () => inside(area, rng)), finish: rng.pick(["Enter", "Escape", "n", null]) };
    }
    case "dragBreak": {
      if (targets.length === 0) return { t: "fit" };
      const m = rng.pick(targets);
      const sel = grabPoint(m);
      const first = pt(m.paths[0][0].x, m.paths[0][0].y);
      const from = rng.chance(0.5) && m.type !== "count" && onScreen(first) ? first : sel;
      return { t: "dragBreak", sel, from, mid: clamp([from[0] + rng.range(-80, 80), from[1] + rng.range(-80, 80)]), to: clamp([from[0] + rng.range(-160, 160), from[1] + rng.range(-160, 160)]), key: rng.pick(BREAK_KEYS) };
    }
    // A drag ended by Escape or a right-click with the button still down: nothing may change.
    case "dragEnd": {
      if (targets.length === 0) return { t: "fit" };
      const m = rng.pick(targets);
      const sel = grabPoint(m);
      const vertices = m.type === "count" ? [] : m.paths.flat().filter((v) => onScreen([v.x, v.y]));
      const from = vertices.length && rng.chance(0.5) ? pt(rng.pick(vertices).x, rng.pick(vertices).y) : rng.chance(0.8) ? sel : inside(area, rng);
      return { t: "dragEnd", sel, from, mid: clamp([from[0] + rng.range(-120, 120), from[1] + rng.range(-120, 120)]), to: clamp([from[0] + rng.range(-160, 160), from[1] + rng.range(-160, 160)]), end: rng.pick(["Escape", "right"]) };
    }
    // A ring or run closed by a double-click on its first corner.
    case "ringClose": return { t: "ringClose", tool: rng.pick(["area", "area", "linear"]), pts: ringCorners(rng, area, rng.int(3, 6)) };
    case "relaunch": return { t: "relaunch" };
    case "dblclick": return { t: "dblclick", tool: rng.pick(["area", "linear"]), pts: Array.from({ length: rng.int(2, 4) }, () => inside(area, rng)) };
    case "highlight": return { t: "toolDrag", tool: "Highlight", from: inside(area, rng), to: inside(area, rng) };
    case "freehand": return { t: "toolDrag", tool: "Draw", from: inside(area, rng), to: inside(area, rng) };
    case "ruler": return { t: "toolClicks", tool: "Ruler", pts: [inside(area, rng), inside(area, rng)] };
    case "legend": return { t: "legend" };
    case "renamePage": return { t: "renamePage", index: rng.int(0, scene.pages - 1), name: `Sheet ${step}`, end: rng.pick(["Enter", "Escape"]), then: rng.pick(SHORTCUT_TOOLS) };
    case "keysDialog": return { t: "keysDialog", key: rng.pick(["F1", "Control+n"]), then: rng.pick(SHORTCUT_TOOLS) };
    case "search": return { t: "search", text: rng.pick(["", "A", "LIGHT", "note", "zz"]), enter: rng.int(0, 2), then: rng.pick(SHORTCUT_TOOLS) };
    case "earlyInput": return { t: "relaunch", early: rng.pick([["Escape"], ["Escape", "Control+n"], ["Escape", "1", "Control+n"]]) };
    // The pointer held still near a corner (within snapping reach or just outside) mid-shape.
    case "still": {
      const tool = rng.pick(["linear", "linear", "segment", "count"]);
      const corners = visibleMarkups(scene).flatMap((m) => m.paths.flat()).filter((v) => onScreen([v.x, v.y]));
      const corner = corners.length && rng.chance(0.75) ? rng.pick(corners) : null;
      const a = rng.range(0, 2 * Math.PI);
      const d = rng.range(2, 16);
      const at = corner ? clamp([corner.x + d * Math.cos(a), corner.y + d * Math.sin(a)]) : inside(area, rng);
      const change = rng.pick(STILL_CHANGES);
      return { t: "still", tool, before: Array.from({ length: tool === "linear" ? rng.int(1, 2) : 1 }, () => inside(area, rng)), at, change: change.k === "hold" ? { ...change, ms: rng.pick([150, 400, 900]) } : change, then: tool === "count" ? [] : [inside(area, rng)] };
    }
    case "openTwice": return { t: "openTwice", first: rng.pick(["soak", "other"]), second: rng.pick(["soak", "other"]), gap: rng.pick([0, 5, 20, 60]) };
    case "saveTwice": return { t: "saveTwice", between: rng.pick([null, "Control+z", "Control+Shift+z", ...(scene.hasScale ? ["count"] : [])]), at: inside(area, rng) };
    case "readd": return { t: "readd", index: rng.int(0, 9) };
    case "estimates": return { t: "estimates" };
    case "save": return { t: "save" };
    case "reopen": return { t: "reopen" };
  }
  return { t: "fit" };
}

async function toScreen(page, points) {
  const { view, box } = await page.evaluate(() => {
    const r = document.querySelector('[data-testid="page-surface"]').getBoundingClientRect();
    return { view: globalThis.__KORVANEL_PAGE_CANVAS__.getView(), box: { x: r.left, y: r.top } };
  });
  return points.map(([wx, wy]) => [box.x + wx * view.scale + view.x, box.y + wy * view.scale + view.y]);
}

export async function clicks(page, points, { button = "left", shift = false } = {}) {
  if (shift) await page.keyboard.down("Shift");
  for (const [x, y] of await toScreen(page, points)) {
    await page.mouse.move(x, y);
    await page.mouse.down({ button });
    await page.mouse.up({ button });
  }
  if (shift) await page.keyboard.up("Shift");
}

export async function drag(page, from, to, button = "left") {
  const [[x0, y0], [x1, y1]] = await toScreen(page, [from, to]);
  await page.mouse.move(x0, y0);
  await page.mouse.down({ button });
  await page.mouse.move(x1, y1, { steps: 8 });
  await page.mouse.up({ button });
}

export const state = (page, fn, arg) => page.evaluate(fn, arg);
const openDialog = (page, testId, timeout = 3000) => page.waitForSelector(`[data-testid="${testId}"]`, { timeout }).then(() => true, () => false);

/** Opens a sidebar view by its rail button (a second click on the open view would close it). */
async function showSidebar(page, view, label) {
  const open = await state(page, (v) => {
    const s = globalThis.__KORVANEL_STORE__.getState();
    return s.sidebarView === v && !s.sidebarCollapsed;
  }, view);
  if (!open) await page.click(`nav[aria-label="Views"] button[aria-label="${label}"]`);
}

/** The page list's button of the index-th listed page (counted round), or null without pages. */
async function pageButton(page, index) {
  await showSidebar(page, "pages", "Pages");
  const buttons = page.locator('[data-testid="pages-view"] .kv-page-button');
  const n = await buttons.count();
  return n === 0 ? null : buttons.nth(index % n);
}

/** Every page's markups as text, and the number of undo steps. */
export const markupsAndSteps = (page) =>
  state(page, () => {
    const s = globalThis.__KORVANEL_STORE__.getState();
    const last = s.history.past.at(-1);
    return { markups: s.currentProject.markups, steps: s.history.past.length, last: last && `${last.actionType} ${JSON.stringify(last.patch).slice(0, 300)}` };
  }).then(({ markups, ...rest }) => ({ markups: markupsText(markups), ...rest }));

/** How many paths each markup has, by id. */
const pathCounts = (page) => state(page, () => Object.fromEntries(Object.values(globalThis.__KORVANEL_STORE__.getState().currentProject.markups).flat().map((m) => [m.id, m.paths.length])));

/** A press outside an open modal dialog (at viewport fractions `at`): the dialog and what was typed into it stay. */
async function pressOutside(page, testId, [fx, fy], ctx) {
  const typed = () => page.locator(`[data-testid="${testId}"] input, [data-testid="${testId}"] textarea`).first().inputValue().catch(() => null);
  const before = await typed();
  const { width, height } = page.viewportSize();
  await page.mouse.click(fx * width, fy * height);
  await ctx.settled();
  const after = await typed();
  const focus = await state(page, (id) => {
    const a = document.activeElement;
    return document.querySelector(`[data-testid="${id}"]`)?.contains(a) ? null : (a?.outerHTML ?? "nothing").slice(0, 120);
  }, testId);
  const where = `a press at ${Math.round(fx * width)},${Math.round(fy * height)}`;
  if (!(await page.$(`[data-testid="${testId}"]`))) ctx.fault("dialog outside press", `${testId} closed by ${where}`);
  else if (after !== before) ctx.fault("dialog outside press", `${testId} field went from ${JSON.stringify(before)} to ${JSON.stringify(after)} after ${where}`);
  // The keys typed next belong to the dialog, not to the window's shortcuts behind it.
  else if (focus) ctx.fault("dialog outside press", `${testId} lost the focus to ${focus} after ${where}`);
}

/** Where the crosshair stands (page pixels) and whether it shows the snap marker. */
const crosshair = (page) =>
  state(page, () => {
    const svg = document.querySelector('[data-testid="snap-cursor"]');
    if (!svg) return { shown: false };
    const box = svg.getBoundingClientRect();
    const circle = svg.querySelector("circle");
    return {
      shown: svg.style.display !== "none",
      at: [box.left + Number(circle.getAttribute("cx")), box.top + Number(circle.getAttribute("cy"))],
      marker: svg.querySelector('rect[fill="#10B981"]')?.style.display !== "none",
    };
  });

/** The view once it has stopped moving (a wheel zoom and a held pan key end a frame or two late). */
async function restingView(page) {
  let last = null;
  for (let i = 0; i < 40; i++) {
    const view = await state(page, () => globalThis.__KORVANEL_PAGE_CANVAS__.getView());
    if (last && view.x === last.x && view.y === last.y && view.scale === last.scale) return view;
    last = view;
    await sleep(60);
  }
  return last;
}

/** Every point of every markup, as "x,y" texts with how often each occurs. */
export const pointTally = (page) =>
  state(page, () => {
    const tally = {};
    for (const m of Object.values(globalThis.__KORVANEL_STORE__.getState().currentProject.markups).flat()) for (const path of m.paths) for (const p of path) tally[`${p.x},${p.y}`] = (tally[`${p.x},${p.y}`] ?? 0) + 1;
    return tally;
  });

/** The points `after` holds more often than `before`. */
const addedPoints = (before, after) => Object.entries(after).filter(([k, n]) => n > (before[k] ?? 0)).map(([k]) => k.split(",").map(Number));

/** What changes under the still pointer, through the key, button, wheel or page turn `change` names. */
async function changeUnderStillPointer(page, change, [x, y], ctx) {
  if (change.k === "shift") {
    await page.keyboard.down("Shift");
    await ctx.settled();
    if (change.release) await page.keyboard.up("Shift");
  } else if (change.k === "snapKey") await tapLetter(page, "s");
  else if (change.k === "snapButton") {
    // In the bar where it is wide enough, else in its "More" menu.
    const button = page.locator('[role="toolbar"][aria-label="Toggles"] button[aria-label^="Snap to point"]');
    if (await button.isVisible()) await button.click();
    else {
      await page.click('[data-testid="title-bar"] button[aria-label="More"]');
      await page.getByRole("menuitem", { name: /^Snap to point/ }).click();
    }
    await page.mouse.move(x, y);
  } else if (change.k === "wheel") await page.mouse.wheel(0, change.dy);
  else if (change.k === "hold") {
    await page.keyboard.down(change.key);
    await sleep(change.ms);
    await page.keyboard.up(change.key);
  } else if (change.k === "PageDown") {
    await page.keyboard.press("PageDown");
    await ctx.pageShown();
  }
  await ctx.settled();
}

/** Presses a tool's key and checks it chose the tool (the keyboard is with the window, not lost on the body). */
async function shortcutReaches(page, [key, tool], after, ctx) {
  await page.keyboard.press(key);
  await ctx.settled();
  const { now, focus, warned } = await state(page, () => {
    const s = globalThis.__KORVANEL_STORE__.getState();
    return { now: s.activeTool, warned: s.showScaleRequiredWarning, focus: document.activeElement === document.body || !document.activeElement ? "the body" : null };
  });
  // A measuring tool on a page without a scale asks for one instead: the key reached the window all the same.
  if (warned) await page.keyboard.press("Escape");
  else if (now !== tool) ctx.fault("shortcut after", `key ${key} after ${after} left the tool ${now}, not ${tool}`);
  else if (focus) ctx.fault("shortcut after", `the keyboard was on ${focus} after ${after}`);
  await page.keyboard.press("v");
}

/** Types `value` into the properties panel's field `label` of the selection; a note when there is none. */
export async function typeIntoProperty(page, label, value) {
  await showSidebar(page, "properties", "Properties");
  const field = page.locator(`[data-testid="sidebar"] input[aria-label="${label}"]`).first();
  if (!(await field.isVisible().catch(() => false))) return `no field ${label}`;
  await field.click();
  await page.keyboard.press("Control+a");
  await page.keyboard.type(value);
  await page.keyboard.press("Enter");
  // Focus off the field, so the next keys reach the window's shortcuts.
  await page.click('[data-testid="sidebar"] h2');
  return null;
}

export async function selectAt(page, at) {
  await page.keyboard.press("v");
  await clicks(page, [at]);
}

/** Carries out one action; answers a note for the log when the window did not offer what it needed. */
export async function perform(page, action, ctx) {
  switch (action.t) {
    case "draw": {
      await page.keyboard.press(TOOL_KEYS[action.tool]);
      if (action.shift) {
        await clicks(page, action.pts, { shift: true });
      } else {
        await clicks(page, action.pts);
      }
      if (action.tool === "note") {
        if (await openDialog(page, "note-dialog")) {
          await sleep(150);
          await page.keyboard.type(action.text);
          if (action.outside) await pressOutside(page, "note-dialog", action.outside, ctx);
          await page.keyboard.press("Enter");
        }
        return null;
      }
      if (action.finish) await page.keyboard.press(action.finish);
      await page.keyboard.press("v");
      return null;
    }
    case "cutout": {
      await page.keyboard.press("v");
      await clicks(page, [action.at], { button: "right" });
      const item = page.getByRole("menuitem", { name: "Cut Out Area" });
      // The menu opens once the native store has answered which markups are near.
      if (!(await item.waitFor({ state: "visible", timeout: 2000 }).then(() => true, () => false))) {
        await page.keyboard.press("Escape");
        return "no Cut Out Area item";
      }
      await item.click();
      await clicks(page, action.pts);
      await page.keyboard.press("Enter");
      await page.keyboard.press("v");
      return null;
    }
    case "click":
      await selectAt(page, action.at);
      return null;
    case "box":
      await page.keyboard.press("v");
      await drag(page, action.from, action.to);
      return null;
    case "vertex":
      await selectAt(page, action.sel);
      await drag(page, action.from, action.to);
      return null;
    case "move":
      await selectAt(page, action.sel);
      await drag(page, action.sel, action.to);
      return null;
    case "arrows":
      await selectAt(page, action.sel);
      for (const k of action.keys) await page.keyboard.press(k);
      return null;
    case "delete":
      await selectAt(page, action.sel);
      await page.keyboard.press("Delete");
      if (await openDialog(page, "pending-delete-dialog", 300)) await page.click('[data-testid="pending-delete-dialog"] button:has-text("Delete All")');
      return null;
    case "undo":
    case "redo":
      for (let i = 0; i < action.n; i++) {
        await page.keyboard.press(action.t === "undo" ? "Control+z" : "Control+Shift+z");
        await ctx.afterHistoryKey?.();
      }
      return null;
    case "copy":
      await selectAt(page, action.sel);
      await page.keyboard.press("Control+c");
      if (action.page) {
        await page.keyboard.press(action.page);
        await ctx.pageShown();
      }
      await page.keyboard.press("Control+v");
      return null;
    case "page":
      await page.keyboard.press(action.key);
      await ctx.pageShown();
      return null;
    case "pick": {
      const button = await pageButton(page, action.index);
      if (!button) return "no page buttons";
      await button.click();
      await ctx.pageShown();
      return null;
    }
    case "wheel": {
      const [[x, y]] = await toScreen(page, [action.at]);
      await page.mouse.move(x, y);
      await page.mouse.wheel(0, action.dy);
      await sleep(50);
      return null;
    }
    case "pan": {
      const [[x, y]] = await toScreen(page, [action.from]);
      await page.mouse.move(x, y);
      await page.mouse.down({ button: "middle" });
      await page.mouse.move(x + action.by[0], y + action.by[1], { steps: 6 });
      await page.mouse.up({ button: "middle" });
      return null;
    }
    case "fit":
      await page.keyboard.press("v");
      await page.keyboard.press("f");
      await sleep(50);
      return null;
    case "preset":
      await page.click('[data-testid="scale-selector"]');
      await page.getByRole("menuitem", { name: action.name, exact: true }).click();
      return null;
    case "calibrate": {
      await page.click('[data-testid="scale-selector"]');
      await page.getByRole("menuitem", { name: "Calibrate Scale", exact: true }).click();
      await clicks(page, action.pts);
      if (!(await openDialog(page, "calibration-dialog"))) return "no calibration dialog";
      await page.fill('[data-testid="calibration-dialog"] input', action.text);
      if (action.outside) await pressOutside(page, "calibration-dialog", action.outside, ctx);
      await page.keyboard.press("Enter");
      if (await openDialog(page, "calibration-dialog", 200)) await page.keyboard.press("Escape");
      return null;
    }
    case "field": {
      await selectAt(page, action.sel);
      const selected = await state(page, () => globalThis.__KORVANEL_STORE__.getState().selectedMarkupIds.length);
      if (selected === 0) return "nothing selected";
      return typeIntoProperty(page, action.label, action.value);
    }
    case "drawBreak": {
      await page.keyboard.press(TOOL_KEYS[action.tool]);
      await clicks(page, action.before);
      await page.keyboard.press(action.key);
      await ctx.settled();
      await clicks(page, action.after);
      if (action.finish) await page.keyboard.press(action.finish);
      await page.keyboard.press("v");
      return null;
    }
    case "dragBreak": {
      await selectAt(page, action.sel);
      const [[x0, y0], [x1, y1], [x2, y2]] = await toScreen(page, [action.from, action.mid, action.to]);
      await page.mouse.move(x0, y0);
      await page.mouse.down();
      await page.mouse.move(x1, y1, { steps: 4 });
      await page.keyboard.press(action.key);
      await ctx.settled();
      await page.mouse.move(x2, y2, { steps: 4 });
      await page.mouse.up();
      return null;
    }
    case "still": {
      // Mid-shape, the pointer still: after the change the click lands where the crosshair shows.
      await page.keyboard.press(TOOL_KEYS[action.tool]);
      await clicks(page, action.before);
      const [at] = await toScreen(page, [action.at]);
      await page.mouse.move(...at);
      await ctx.settled();
      const before = await pointTally(page);
      await changeUnderStillPointer(page, action.change, at, ctx);
      const view = await restingView(page);
      await ctx.settled();
      const shown = await crosshair(page);
      await page.mouse.down();
      await page.mouse.up();
      if (action.change.k === "shift" && !action.change.release) await page.keyboard.up("Shift");
      // The view may have moved the next points off the canvas (onto the table below): those go
      // just beside the pointer instead.
      const surface = await state(page, () => document.querySelector('[data-testid="page-surface"]').getBoundingClientRect().toJSON());
      const onSurface = ([px, py]) => px > surface.left + 10 && px < surface.right - 10 && py > surface.top + 10 && py < surface.bottom - 10;
      for (const [px, py] of await toScreen(page, action.then)) {
        const [cx, cy] = onSurface([px, py]) ? [px, py] : [at[0] + (at[0] + 40 < surface.right - 10 ? 40 : -40), at[1] + (at[1] + 30 < surface.bottom - 10 ? 30 : -30)];
        await page.mouse.move(cx, cy);
        await page.mouse.down();
        await page.mouse.up();
      }
      if (action.tool === "linear") await page.keyboard.press("Enter");
      await ctx.settled();
      const added = addedPoints(before, await pointTally(page));
      await page.keyboard.press("v");
      const what = `${action.tool} after ${JSON.stringify(action.change)}`;
      if (!shown.shown) {
        ctx.fault("still pointer", `no crosshair mid-${what} (pointer at ${at.map(Math.round)}, view ${JSON.stringify(view)})`);
        return null;
      }
      const world = [(shown.at[0] - surface.left - view.x) / view.scale, (shown.at[1] - surface.top - view.y) / view.scale];
      const box = (await readSceneBox(page)) ?? { w: Infinity, h: Infinity };
      // A click off the page places nothing.
      if (added.length === 0 && !(world[0] >= 0 && world[1] >= 0 && world[0] <= box.w && world[1] <= box.h)) return "the pointer was off the page";
      ctx.saw("click under a still pointer");
      const onScreen = added.map(([wx, wy]) => [surface.left + wx * view.scale + view.x, surface.top + wy * view.scale + view.y]);
      if (!onScreen.some(([px, py]) => Math.hypot(px - shown.at[0], py - shown.at[1]) <= 0.75)) {
        ctx.fault("still pointer", `${what}: the crosshair showed ${shown.marker ? "the marker " : ""}at world ${world.map((v) => v.toFixed(2))}, the click placed ${JSON.stringify(added)} (pointer at ${at.map(Math.round)}, view ${JSON.stringify(view)}, now ${JSON.stringify(await restingView(page))})`);
      }
      return null;
    }
    case "readd": {
      // A plan of the project added again: a new entry with the same pages, the rest untouched.
      const project = () => state(page, () => globalThis.__KORVANEL_STORE__.getState().currentProject);
      const before = await project();
      const again = before.pdfs[action.index % before.pdfs.length];
      if (!again?.path) return "no plan to add again";
      await showSidebar(page, "pages", "Pages");
      await page.click('button[aria-label="Add more pages"]');
      if (!(await openDialog(page, "add-pages-dialog"))) return "no Add Pages dialog";
      const asked = await state(page, (file) => {
        const g = globalThis;
        const was = g.__E2E_OPEN_PATH__;
        g.__E2E_OPEN_PATH__ = [file];
        return was;
      }, again.path);
      await page.click('[data-testid="add-pages-dialog"] .kv-drop-area');
      const add = page.locator('[data-testid="add-pages-dialog"] button:has-text("Add 1 Files")');
      const listed = await add.waitFor({ state: "visible", timeout: 3000 }).then(() => true, () => false);
      await state(page, (was) => (globalThis.__E2E_OPEN_PATH__ = was), asked);
      if (!listed) {
        await page.keyboard.press("Escape");
        return "the chosen plan was not listed";
      }
      await add.click();
      await page.waitForSelector('[data-testid="add-pages-dialog"]', { state: "detached", timeout: 15000 });
      await ctx.pageShown();
      const after = await project();
      const added = after.pdfs.filter((p) => !before.pdfs.some((b) => b.id === p.id));
      ctx.saw("plan added again");
      const openState = added[0] && (await state(page, (id) => globalThis.__KORVANEL_STORE__.getState().pdfOpenStates[id], added[0].id));
      if (added.length !== 1 || added[0].pageCount !== again.pageCount || openState !== "open") {
        ctx.fault("plan added again", `${again.name} (${again.pageCount} pages) added again gave ${JSON.stringify(added.map(({ id, name, pageCount }) => ({ id, name, pageCount })))}, ${openState}`);
      } else if (canonicalText(after.markups) !== canonicalText(before.markups)) ctx.fault("plan added again", "the markups changed");
      return null;
    }
    case "saveTwice": {
      // Two saves in quick succession (an edit between them or none): the file ends with the later state.
      await page.keyboard.press("Control+s");
      if (action.between === "count") {
        await page.keyboard.press("4");
        await clicks(page, [action.at]);
        await page.keyboard.press("v");
      } else if (action.between) await page.keyboard.press(action.between);
      await page.keyboard.press("Control+s");
      const { file, saved, now } = await state(page, async () => {
        const s = () => globalThis.__KORVANEL_STORE__.getState();
        await s().fileWritesDone();
        for (let i = 0; i < 400 && s().isSaving; i++) await new Promise((r) => setTimeout(r, 25));
        const path = s().projectFilePath;
        const text = path ? await globalThis.__KORVANEL_SHELL__.invoke("load_project_bundle", { path }) : "null";
        return { file: path, saved: JSON.parse(text)?.project?.markups ?? null, now: s().currentProject.markups };
      });
      if (!file) return "no project file";
      const [kept, wanted] = [canonicalText(saved), canonicalText(now)];
      ctx.saw("two quick saves");
      if (kept !== wanted) ctx.fault("two quick saves", `${file} after Ctrl+S, ${action.between ?? "nothing"}, Ctrl+S holds other markups than the project: ${kept.slice(0, 300)} <> ${wanted.slice(0, 300)}`);
      return null;
    }
    case "dragEnd": {
      await selectAt(page, action.sel);
      const before = await markupsAndSteps(page);
      const [[x0, y0], [x1, y1], [x2, y2]] = await toScreen(page, [action.from, action.mid, action.to]);
      await page.mouse.move(x0, y0);
      await page.mouse.down();
      await page.mouse.move(x1, y1, { steps: 4 });
      if (action.end === "Escape") await page.keyboard.press("Escape");
      else {
        await page.mouse.down({ button: "right" });
        await page.mouse.up({ button: "right" });
      }
      await ctx.settled();
      await page.mouse.move(x2, y2, { steps: 4 });
      await page.mouse.up();
      await ctx.settled();
      const problem = unchangedByEndedDrag(before, await markupsAndSteps(page));
      if (problem) ctx.fault(`drag ended by ${action.end}`, problem);
      // The right-click's menu, if one opened, goes with the next Escape.
      if (await page.$('[role="menu"]')) await page.keyboard.press("Escape");
      return null;
    }
    case "ringClose": {
      await page.keyboard.press(TOOL_KEYS[action.tool]);
      const before = await pathCounts(page);
      const points = await toScreen(page, action.pts);
      for (const [x, y] of points) await page.mouse.click(x, y);
      await page.mouse.dblclick(points[0][0], points[0][1]);
      await ctx.settled();
      // A new markup, or a new path of the item being recorded.
      const added = (await state(page, () => Object.values(globalThis.__KORVANEL_STORE__.getState().currentProject.markups).flat()))
        .filter((m) => m.type === action.tool && m.paths.length > (before[m.id] ?? 0));
      const problem = closedOnFirstCornerFault(action.tool, action.pts.length, added);
      if (problem) ctx.fault("ring closed on its first corner", problem);
      await page.keyboard.press("v");
      return null;
    }
    case "dblclick": {
      await page.keyboard.press(TOOL_KEYS[action.tool]);
      const points = await toScreen(page, action.pts);
      for (const [x, y] of points.slice(0, -1)) await page.mouse.click(x, y);
      const [x, y] = points.at(-1);
      await page.mouse.dblclick(x, y);
      await page.keyboard.press("v");
      return null;
    }
    case "toolDrag":
    case "toolClicks":
      await page.click(`[data-testid="title-bar"] [role="toolbar"] button[aria-label="${action.tool}"]`);
      if (action.t === "toolClicks") await clicks(page, action.pts);
      else {
        const [[x0, y0], [x1, y1]] = await toScreen(page, [action.from, action.to]);
        await page.mouse.move(x0, y0);
        await page.mouse.down();
        await page.mouse.move((x0 + x1) / 2, y1, { steps: 5 });
        await page.mouse.move(x1, y1, { steps: 5 });
        await page.mouse.up();
      }
      await page.keyboard.press("v");
      return null;
    case "legend": {
      const button = page.locator('[data-testid="title-bar"] button[aria-label="Toggle Legend"]');
      // Say what covers the button when it cannot be pressed.
      const cover = await button.evaluate((b) => {
        const r = b.getBoundingClientRect();
        const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        return top === b || b.contains(top) ? null : `${r.width}x${r.height} at ${Math.round(r.left)},${Math.round(r.top)} under ${top?.outerHTML.slice(0, 120)}`;
      }).catch((e) => String(e).slice(0, 120));
      if (cover) return `Toggle Legend not pressable: ${cover}`;
      await button.click();
      return null;
    }
    case "renamePage": {
      const button = await pageButton(page, action.index);
      if (!button) return "no page buttons";
      await button.dblclick();
      const field = page.locator('[data-testid="pages-view"] input').first();
      if (!(await field.isVisible().catch(() => false))) return "no rename field";
      const names = () => state(page, () => globalThis.__KORVANEL_STORE__.getState().currentProject.pageMetadata).then(canonicalText);
      const before = await names();
      await page.keyboard.press("Control+a");
      await page.keyboard.type(action.name);
      await page.keyboard.press(action.end ?? "Enter");
      await ctx.pageShown();
      if (action.end === "Escape" && (await names()) !== before) ctx.fault("rename ended by Escape", "the page's name changed");
      if (action.then) await shortcutReaches(page, action.then, `a rename ended by ${action.end}`, ctx);
      return null;
    }
    case "keysDialog": {
      // A dialog opened and closed by keys hands the keyboard back: the next shortcut works.
      const testId = action.key === "F1" ? "help-guide" : "new-project-dialog";
      await page.keyboard.press(action.key);
      if (!(await openDialog(page, testId))) return `no ${testId} after ${action.key}`;
      await page.keyboard.press("Escape");
      await ctx.settled();
      if (await page.$(`[data-testid="${testId}"]`)) {
        ctx.fault("dialog closed by Escape", `${testId} still open`);
        return null;
      }
      await shortcutReaches(page, action.then, `${testId} opened by ${action.key} and closed by Escape`, ctx);
      return null;
    }
    case "search": {
      await page.keyboard.press("Control+f");
      const field = page.locator('[data-testid="search-panel"] input').first();
      if (!(await field.isVisible().catch(() => false))) return "no search field";
      const focused = await field.evaluate((f) => document.activeElement === f);
      if (!focused) ctx.fault("search", "the search field opened without the keyboard");
      if (action.text) await page.keyboard.type(action.text);
      for (let i = 0; i < action.enter; i++) await page.keyboard.press("Enter");
      await page.keyboard.press("Escape");
      await ctx.settled();
      if (await page.$('[data-testid="search-panel"]')) {
        ctx.fault("search", "Escape left the search field open");
        return null;
      }
      await ctx.pageShown();
      await shortcutReaches(page, action.then, "the search closed by Escape", ctx);
      return null;
    }
    case "hide":
    case "record": {
      const rows = page.locator('[data-testid="takeoff-table"] tbody tr.kv-takeoff-row');
      const n = await rows.count();
      if (n === 0) return "no rows";
      const row = rows.nth(action.row % n);
      const button = row.locator(action.t === "hide" ? 'button[aria-label="Hide markup"], button[aria-label="Show markup"]' : 'button[aria-label="Record to this item"]');
      if (!(await button.count())) {
        const labels = await row.locator("button").evaluateAll((b) => b.map((x) => x.getAttribute("aria-label")));
        return `no ${action.t} button (${labels.join(", ")})`;
      }
      await button.first().click();
      if (action.t === "record") {
        // Recording goes on over pages: the next shape on another page joins the same item.
        if (action.page) {
          await page.keyboard.press(action.page);
          await ctx.pageShown();
        }
        const tool = await state(page, () => globalThis.__KORVANEL_STORE__.getState().activeTool);
        await clicks(page, tool === "segment" ? action.pts.slice(0, 2) : action.pts);
        if (tool === "area" || tool === "linear") await page.keyboard.press("Enter");
        await page.keyboard.press("v");
      }
      return null;
    }
    case "midHistory":
    case "midStep":
    case "escapeAll":
    case "copyMany":
    case "vertexChain":
      return performMidShape(page, action, ctx);
    default:
      return ctx.special(action);
  }
}
