// Escape and the selection in the real window, with real X pointer and key input (xdotool under
// xvfb-run): Escape in the open scale menu, and in the calibration dialog's field, closes the menu
// or the dialog and leaves the selected area selected; a markup the area tool drops at once (a new
// tool run's Enter after one corner) leaves nothing selected, so the panel's edits reach the tool's
// defaults and the next Escape hands back to the select tool.
//   node e2e/escape_window.e2e.mjs <korvanel> <fixture folder>
import path from "node:path";
import { clickTaken, keysTaken, runWindowTest, screenPlace, showPageQuarter, until, xdotool } from "./webdriver.mjs";

const QUARTER_INCH = { id: "arch-1-4", name: "quarter inch", category: "architectural", pixelsPerFoot: 54, displayUnit: "ft" };

await runWindowTest("escape window", "<korvanel> <fixtures>", async ({ args: [, fixtureDir], app, check }) => {
  const S = (expr, ...args) => app.script(`const s = globalThis.__KORVANEL_STORE__.getState(); return (${expr});`, ...args);
  const key = (...keys) => keysTaken(app.sync, ...keys);
  const click = (at, what) => clickTaken(app.sync, at, what);
  const place = (selector, text) => screenPlace(app, selector, text);

  // A CAD print shown with a scale.
  const pageId = await app.script(
    `const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().createProject("Escape Test");
    await s().uploadPdfs([{ path: arguments[0], name: "cad_doors.pdf" }]);
    return s().currentPageId;`,
    path.join(fixtureDir, "cad_doors.pdf"),
  );
  const at = await showPageQuarter(app, pageId, QUARTER_INCH);

  // An area drawn with real clicks: the new markup is the selection.
  xdotool("mousemove", "--sync", ...at(100, 100));
  await key("1");
  for (const [x, y] of [[400, 400], [1400, 400], [1400, 1400], [400, 1400]]) await click(at(x, y), `corner ${x},${y}`);
  await key("Return");
  await until(app, `return (globalThis.__KORVANEL_STORE__.getState().currentProject.markups[arguments[0]] ?? [])[0]?.paths.length === 1`, "the area", [pageId]);
  const [area] = await S(`s.currentProject.markups[arguments[0]]`, pageId);
  check("setup: the drawn area is selected", JSON.stringify(await S(`s.selectedMarkupIds`)) === JSON.stringify([area.id]));

  // Escape in the open scale menu closes the menu only.
  await click(await place('[data-testid="scale-selector"]'), "the scale selector");
  await until(app, `return document.activeElement?.closest('[role="menu"]') != null`, "the menu to take the keys");
  await key("Escape");
  await until(app, `return !document.querySelector('[role="menu"]')`, "the menu to close");
  const afterMenu = await S(`[s.selectedMarkupIds, s.activeTool]`);
  check("Escape in the open scale menu closes it and keeps the area selected and the tool", JSON.stringify(afterMenu) === JSON.stringify([[area.id], "area"]), JSON.stringify(afterMenu));

  // A calibration line, then Escape in the dialog's focused field.
  await click(await place('[data-testid="scale-selector"]'), "the scale selector");
  await click(await place('[role="menuitem"]', "Calibrate Scale"), "Calibrate Scale");
  await until(app, `return !document.querySelector('[role="menu"]')`, "the menu to close");
  await click(at(1800, 300), "the first calibration point");
  await click(at(2340, 300), "the second calibration point");
  await until(app, `return document.activeElement?.closest('[data-testid="calibration-dialog"]') != null`, "the dialog's field to take the keys");
  await key("Escape");
  await until(app, `return !document.querySelector('[data-testid="calibration-dialog"]')`, "the dialog to close");
  await new Promise((r) => setTimeout(r, 300));
  const afterDialog = await S(`[s.selectedMarkupIds, s.activeTool, s.isCalibrating, s.currentProject.pageMetadata[arguments[0]].scale.pixelsPerFoot]`, pageId);
  check(
    "Escape in the calibration dialog closes it and nothing else: the area stays selected, the tool and the scale stay",
    JSON.stringify(afterDialog) === JSON.stringify([[area.id], "area", false, 54]),
    JSON.stringify(afterDialog),
  );

  // Escape on the page lets the area go (the tool stays), so the next corner begins a new markup;
  // with one corner, Enter drops it, and it must leave the selection with it.
  await key("Escape");
  await until(app, `return globalThis.__KORVANEL_STORE__.getState().selectedMarkupIds.length === 0`, "the selection to clear");
  await click(at(1800, 1800), "a lone corner");
  await until(app, `return globalThis.__KORVANEL_STORE__.getState().currentProject.markups[arguments[0]].length === 2`, "the markup the corner began", [pageId]);
  await key("Return");
  await until(app, `return globalThis.__KORVANEL_STORE__.getState().currentProject.markups[arguments[0]].length === 1`, "the dropped markup to go", [pageId]);
  const afterDrop = await S(`[s.selectedMarkupIds, s.activeTool]`);
  check("a markup dropped at once leaves nothing selected", JSON.stringify(afterDrop) === JSON.stringify([[], "area"]), JSON.stringify(afterDrop));

  // The panel now edits the area tool's defaults: a price typed there is kept for the next area.
  await app.script(`globalThis.__KORVANEL_STORE__.getState().setSidebarView("properties"); return true;`);
  await click(await place('[data-testid="properties-panel"] input[aria-label="Unit Price ($)"]'), "Unit Price");
  await until(app, `return document.activeElement?.getAttribute("aria-label") === "Unit Price ($)"`, "the price field to take the keys");
  await key("ctrl+a");
  xdotool("type", "--delay", 40, "7.5");
  await key("Tab");
  const price = await until(app, `const v = globalThis.__KORVANEL_STORE__.getState().toolDefaults.area.unitCost; return v === 7.5 ? v : null;`, "the area default price", [], 5000).catch(() => null);
  check("a price typed in the panel after the drop becomes the area tool's default", price === 7.5, JSON.stringify(await S(`s.toolDefaults.area.unitCost`)));

  // Escape on the page with nothing selected hands back to the select tool at the first press.
  await app.script(`document.activeElement?.blur(); return true;`);
  xdotool("mousemove", "--sync", ...at(1000, 1800));
  await key("Escape");
  const tool = await until(app, `const t = globalThis.__KORVANEL_STORE__.getState().activeTool; return t === "select" ? t : null;`, "the select tool", [], 5000).catch(() => null);
  check("the first Escape after the drop hands back to the select tool", tool === "select", JSON.stringify(await S(`[s.activeTool, s.selectedMarkupIds]`)));
});
