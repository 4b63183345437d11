// The soak's actions taken in the middle of a shape or an edit: undo and redo pressed mid-shape, a
// step of another kind mid-shape, Escape in each tool state, a multi-selection pasted on another
// page, and vertex drags undone and redone in a chain. Each checks its own outcome.
import { clicks, drag, markupsAndSteps, pointTally, selectAt, state, TOOL_KEYS, typeIntoProperty } from "./soakActions.mjs";
import { shapelessMarkups, unchangedByEndedDrag } from "./soakModel.mjs";

const MIN_POINTS = { area: 3, linear: 2 };
const HISTORY_KEYS = ["Control+z", "Control+Shift+z"];

/** Action kinds of this file and how often each comes. */
export const MID_SHAPE_WEIGHTS = [["midHistory", 6], ["midStep", 5], ["escapeAll", 4], ["copyMany", 2], ["vertexChain", 3], ["switchMidShape", 1]];

/**
 * The action of a kind of MID_SHAPE_WEIGHTS, or null when the scene offers none. `inside` gives a
 * point on screen and the page; `grabs` places that pick a shown markup; `vertexDrag` a vertex drag.
 */
export function midShapeAction(kind, rng, { inside, grabs, vertexDrag, rows, step }) {
  const some = (lo, hi) => Array.from({ length: rng.int(lo, hi) }, inside);
  const tool = rng.pick(["area", "linear"]);
  const finish = rng.pick(["Enter", "Escape"]);
  switch (kind) {
    case "midHistory":
      return { t: "midHistory", tool, before: some(1, 3), keys: Array.from({ length: rng.int(1, 4) }, () => rng.pick(HISTORY_KEYS)), after: some(0, 3), finish };
    case "midStep": {
      const changes = [{ k: "Name", value: `Item ${step}` }, { k: "Unit Price ($)", value: String(rng.pick([2, 7.5, 30])) }];
      if (rows) changes.push({ k: "hide", row: rng.int(0, rows - 1) }, { k: "delete", row: rng.int(0, rows - 1) });
      return { t: "midStep", tool, before: some(1, 3), change: rng.pick(changes), after: some(0, 3), finish };
    }
    case "escapeAll": {
      const at = rng.pick(["select", "selected", "area", "linear", "segment", "calibrate"]);
      const most = at === "segment" || at === "calibrate" ? 1 : at === "area" || at === "linear" ? 3 : 0;
      return { t: "escapeAll", state: at, pts: some(0, most), sel: grabs.length ? rng.pick(grabs) : null };
    }
    case "copyMany": {
      if (grabs.length < 2) return null;
      const shuffled = [...grabs].sort(() => rng.next() - 0.5);
      return { t: "copyMany", sels: shuffled.slice(0, rng.int(2, Math.min(4, grabs.length))), page: rng.pick(["PageDown", "PageUp"]) };
    }
    case "vertexChain": {
      const drags = Array.from({ length: rng.int(2, 4) }, vertexDrag).filter(Boolean);
      return drags.length ? { t: "vertexChain", drags, undos: rng.int(1, drags.length + 1), redos: rng.int(0, drags.length) } : null;
    }
    case "switchMidShape":
      return { t: "switchMidShape", tool, before: some(1, 2), after: some(1, 2) };
  }
  return null;
}

/** The points every markup holds, counted. */
const pointCount = (tally) => Object.values(tally).reduce((n, k) => n + k, 0);

/**
 * Enter after `clicked` points gives a markup the points shown (however undo and redo went
 * meanwhile); Escape gives none of them to any markup.
 */
async function finishChecked(page, action, clicked, ctx) {
  const before = pointCount(await pointTally(page));
  await page.keyboard.press(action.finish);
  await ctx.settled();
  const added = pointCount(await pointTally(page)) - before;
  const want = action.finish === "Enter" && clicked >= MIN_POINTS[action.tool] ? clicked : 0;
  ctx.saw("points shown mid-shape");
  if (added !== want) ctx.fault("points shown mid-shape", `${action.tool}: ${clicked} points shown, then ${action.finish}: ${added} points went into markups, not ${want}`);
}

/** After an undo or a redo no markup is left drawn nowhere, mid-shape or not. */
async function noShapeless(page, what, ctx) {
  const p = await state(page, () => globalThis.__KORVANEL_STORE__.getState().currentProject);
  ctx.saw("shape after undo or redo");
  for (const m of shapelessMarkups(p)) ctx.fault("shapeless after undo or redo", `${what}: ${m.type} ${m.id} has no shape: ${JSON.stringify(m.paths)}`);
}

const activeTool = (page) => state(page, () => globalThis.__KORVANEL_STORE__.getState().activeTool);

/** A change made through the takeoff table or the properties panel, the tool still in hand. */
async function stepOfAnotherKind(page, change) {
  if (change.k === "hide" || change.k === "delete") {
    const rows = page.locator('[data-testid="takeoff-table"] tbody tr.kv-takeoff-row');
    const n = await rows.count();
    if (n === 0) return "no rows";
    const label = change.k === "hide" ? 'button[aria-label="Hide markup"], button[aria-label="Show markup"]' : 'button[aria-label="Delete markup"]';
    await rows.nth(change.row % n).locator(label).first().click();
    return null;
  }
  return typeIntoProperty(page, change.k, change.value);
}

export async function performMidShape(page, action, ctx) {
  switch (action.t) {
    case "midHistory": {
      await page.keyboard.press(TOOL_KEYS[action.tool]);
      await clicks(page, action.before);
      for (const key of action.keys) {
        const { steps } = await markupsAndSteps(page);
        await page.keyboard.press(key);
        await ctx.settled();
        // A key with no step to take leaves the shape under way as it was.
        if ((await markupsAndSteps(page)).steps === steps) continue;
        await noShapeless(page, `${key} mid-${action.tool}`, ctx);
        await ctx.afterHistoryKey();
      }
      await clicks(page, action.after);
      if ((await activeTool(page)) === action.tool) await finishChecked(page, action, action.before.length + action.after.length, ctx);
      await page.keyboard.press("v");
      return null;
    }
    case "midStep": {
      await page.keyboard.press(TOOL_KEYS[action.tool]);
      await clicks(page, action.before);
      const note = await stepOfAnotherKind(page, action.change);
      await ctx.settled();
      // A step that put the tool down ended the shape: the points after it begin another.
      const kept = (await activeTool(page)) === action.tool;
      if (!kept) await page.keyboard.press(TOOL_KEYS[action.tool]);
      await clicks(page, action.after);
      const clicked = (kept ? action.before.length : 0) + action.after.length;
      if ((await activeTool(page)) === action.tool) await finishChecked(page, action, clicked, ctx);
      await page.keyboard.press("v");
      return note;
    }
    case "escapeAll": {
      // Escape in each state: nothing stored changes, no step is recorded, no markup is left shapeless.
      if (action.state === "selected" && action.sel) await selectAt(page, action.sel);
      const before = await markupsAndSteps(page);
      if (action.state === "calibrate") {
        await page.click('[data-testid="scale-selector"]');
        await page.getByRole("menuitem", { name: "Calibrate Scale", exact: true }).click();
      } else if (action.state !== "select" && action.state !== "selected") await page.keyboard.press(TOOL_KEYS[action.state]);
      if (action.state !== "select" && action.state !== "selected") await clicks(page, action.pts);
      await page.keyboard.press("Escape");
      await ctx.settled();
      ctx.saw("escape in each state");
      const problem = unchangedByEndedDrag(before, await markupsAndSteps(page));
      if (problem) ctx.fault("escape", `Escape in ${action.state} after ${action.pts.length} points: ${problem}`);
      const left = shapelessMarkups(await state(page, () => globalThis.__KORVANEL_STORE__.getState().currentProject));
      if (left.length) ctx.fault("escape", `Escape in ${action.state} left ${left.map((m) => `${m.type} ${m.id}`).join(", ")} without a shape`);
      await page.keyboard.press("v");
      return null;
    }
    case "copyMany": {
      await selectAt(page, action.sels[0]);
      await clicks(page, action.sels.slice(1), { shift: true });
      const chosen = await state(page, () => globalThis.__KORVANEL_STORE__.getState().selectedMarkupIds.length);
      await page.keyboard.press("Control+c");
      await page.keyboard.press(action.page);
      await ctx.pageShown();
      const count = () => state(page, () => {
        const s = globalThis.__KORVANEL_STORE__.getState();
        return { page: s.currentPageId, n: (s.currentProject.markups[s.currentPageId] ?? []).length, selected: s.selectedMarkupIds.length };
      });
      const before = await count();
      await page.keyboard.press("Control+v");
      await ctx.settled();
      const after = await count();
      ctx.saw("many pasted");
      if (after.page === before.page && after.n - before.n !== chosen) ctx.fault("paste of many", `${chosen} selected and copied, ${after.n - before.n} pasted on ${after.page}`);
      else if (after.selected !== chosen) ctx.fault("paste of many", `${chosen} pasted, ${after.selected} selected after the paste`);
      return null;
    }
    case "vertexChain": {
      // Each undo gives back the state before the step it undoes; each redo the state after it.
      const seen = new Map();
      const record = async () => {
        const now = await markupsAndSteps(page);
        seen.set(now.steps, now.markups);
        return now;
      };
      const start = await record();
      for (const d of action.drags) {
        await selectAt(page, d.sel);
        await drag(page, d.from, d.to);
        await ctx.settled();
        await record();
      }
      const top = await markupsAndSteps(page);
      const compare = async (key) => {
        await page.keyboard.press(key);
        await ctx.settled();
        const now = await markupsAndSteps(page);
        const want = seen.get(now.steps);
        ctx.saw("vertex chain");
        if (want !== undefined && want !== now.markups) ctx.fault("vertex chain", `${key} to step ${now.steps} (drags from step ${start.steps} to ${top.steps}) gives other markups than that step had`);
      };
      for (let i = 0; i < action.undos; i++) await compare("Control+z");
      for (let i = 0; i < action.redos; i++) await compare("Control+Shift+z");
      return null;
    }
  }
  return `unknown action ${action.t}`;
}
