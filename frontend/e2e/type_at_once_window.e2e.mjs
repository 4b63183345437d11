// Keys typed at once after the action that opens a dialog, with real X input (xdotool under
// xvfb-run): Ctrl+N and a name as the window shows, the calibration's second click followed
// straight away by the length and Enter, and a note placed with its text and Enter typed at once. Every key reaches the dialog's field, in
// order, however late the dialog shows and takes the keyboard; none reaches the page behind.
//   node e2e/type_at_once_window.e2e.mjs <korvanel> <fixture folder>
import path from "node:path";
import { clickTaken, runWindowTest, screenPlace, showPageQuarter, until, xdotool } from "./webdriver.mjs";

const QUARTER_INCH = { id: "arch-1-4", name: "quarter inch", category: "architectural", pixelsPerFoot: 54, displayUnit: "ft" };

await runWindowTest("type at once window", "<korvanel> <fixtures>", async ({ args: [, fixtureDir], app, check }) => {
  const S = (expr, ...args) => app.script(`const s = globalThis.__KORVANEL_STORE__.getState(); return (${expr});`, ...args);

  // Ctrl+N and the new project's name the moment the window shows, while the dialogs' code may
  // still be on its way: the name field gets every letter.
  xdotool("mousemove", "--sync", 640, 400);
  xdotool("key", "--delay", 5, "ctrl+n", "shift+t", "o", "w", "e", "r", "space", "2");
  const named = await until(app, `const f = document.querySelector('[aria-label="Project name"]'); return f?.value === "Tower 2" && document.activeElement === f && f.value;`, "the typed name", [], 20000).catch(() => null);
  check('Ctrl+N and "Tower 2" typed as the window shows put the whole name in the field, which has the keyboard', named === "Tower 2",
    JSON.stringify(await app.sync(`const f = document.querySelector('[aria-label="Project name"]'); return { value: f?.value ?? null, focused: document.activeElement === f }`)));
  xdotool("key", "Escape");
  await until(app, `return !globalThis.__KORVANEL_STORE__.getState().showNewProjectWizard`, "the dialog to close");
  const pageId = await app.script(
    `const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().createProject("Type At Once");
    await s().uploadPdfs([{ path: arguments[0], name: "cad_doors.pdf" }]);
    return s().currentPageId;`,
    path.join(fixtureDir, "cad_doors.pdf"),
  );
  const at = await showPageQuarter(app, pageId, QUARTER_INCH);

  // Each round: the calibration asked for from the scale menu, two clicks 600 world units apart,
  // and the length typed the moment the page has taken the second click.
  for (const { typed, keys, feet } of [
    { typed: "12.5", keys: ["1", "2", "period", "5"], feet: 12.5 },
    { typed: "40", keys: ["4", "0"], feet: 40 },
    { typed: "7 ft 6 in", keys: ["7", "space", "f", "t", "space", "6", "space", "i", "n"], feet: 7.5 },
  ]) {
    const before = await S(`s.currentProject.pageMetadata[arguments[0]].scale.pixelsPerFoot`, pageId);
    await clickTaken(app.sync, await screenPlace(app, '[data-testid="scale-selector"]'), "the scale selector");
    await clickTaken(app.sync, await screenPlace(app, '[role="menuitem"]', "Calibrate Scale"), "Calibrate Scale");
    await until(app, `return !document.querySelector('[role="menu"]') && globalThis.__KORVANEL_STORE__.getState().isCalibrating`, "the calibration to start");
    await clickTaken(app.sync, at(1800, 300), "the first calibration point");
    await clickTaken(app.sync, at(2400, 300), "the second calibration point");
    xdotool("key", "--delay", 5, ...keys, "Return");
    const got = await until(app, `const s = globalThis.__KORVANEL_STORE__.getState(); const f = s.currentProject.pageMetadata[arguments[0]]?.scale?.pixelsPerFoot;
      return s.calibrationDistance === null && f !== arguments[1] && f;`, `the scale from "${typed}"`, [pageId, before], 20000).catch(() => null);
    const state = await S(`({ tool: s.activeTool, open: s.calibrationDistance !== null, calibrating: s.isCalibrating })`);
    check(
      `"${typed}" and Enter typed right after the second click calibrate 600 world units as ${feet} ft, and no key reached the page`,
      got !== null && Math.abs(got - 600 / feet) < 0.01 && state.tool === "select" && !state.open && !state.calibrating,
      JSON.stringify({ got, want: 600 / feet, state, field: await app.sync(`return document.querySelector('[data-testid="calibration-dialog"] input')?.value ?? null`) }),
    );
    if (state.open) {
      xdotool("key", "Escape");
      await until(app, `return globalThis.__KORVANEL_STORE__.getState().calibrationDistance === null`, "the dialog to close");
    }
  }

  // A note: its arrow's two clicks, then its text (with a digit, the area tool's key) and Enter.
  await app.script(`globalThis.__KORVANEL_STORE__.getState().setActiveTool("note"); return true;`);
  await clickTaken(app.sync, at(1200, 1200), "the note's tip");
  await clickTaken(app.sync, at(1500, 1000), "the note's text place");
  xdotool("key", "--delay", 5, "shift+d", "o", "o", "r", "space", "1", "Return");
  const note = await until(app, `const s = globalThis.__KORVANEL_STORE__.getState(); const n = (s.currentProject.markups[arguments[0]] ?? []).find((m) => m.type === "note");
    return s.pendingNoteId === null && n && { text: n.properties.text, tool: s.activeTool };`, "the note's text", [pageId], 20000).catch(() => null);
  check('"Door 1" and Enter typed right after the note\'s click are its text; the select tool takes over', note?.text === "Door 1" && note?.tool === "select", JSON.stringify(note));
});
