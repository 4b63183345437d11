// Drawing and the panel's controls in the real window, with real X pointer and key input
// (xdotool under xvfb-run), where WebKit makes the events: a double-click that closes an area on
// a CAD print leaves its last corner once; the arrow and Page keys on a focused slider, and in
// the open scale menu, step that control only: the selected run stays put and the page stays;
// Escape, or a preset chosen, ends a calibration begun by mistake; the Style tab's switches keep
// their text on one line; real clicks on turned and cropped sheets measure their drawn box's
// true size; the crosshair stays shown after a click.
//   node e2e/drawing_window.e2e.mjs <korvanel> <fixture folder>
import { readFileSync } from "node:fs";
import path from "node:path";
import { clickTaken, keysTaken, runWindowTest, screenPlace, showPageQuarter, until, xdotool } from "./webdriver.mjs";

const QUARTER_INCH = { id: "arch-1-4", name: "quarter inch", category: "architectural", pixelsPerFoot: 54, displayUnit: "ft" };

await runWindowTest("drawing window", "<korvanel> <fixtures>", async ({ args: [, fixtureDir], app, check }) => {
  const S = (expr, ...args) => app.script(`const s = globalThis.__KORVANEL_STORE__.getState(); return (${expr});`, ...args);

  const showPage = (pageId) => showPageQuarter(app, pageId, QUARTER_INCH);
  const pages = await app.script(
    `const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().createProject("Drawing Test");
    await s().uploadPdfs(arguments[0].map((p) => ({ path: p, name: p.split("/").pop() })));
    const [cad, letter] = s().currentProject.pdfs.map((p) => p.id);
    return [cad + ":0", letter + ":1"];`,
    [path.join(fixtureDir, "cad_doors.pdf"), path.join(fixtureDir, "letter.pdf")],
  );
  check("setup: a project with a CAD print and a letter set", Array.isArray(pages) && pages.length === 2, JSON.stringify(pages));
  // On the letter set's second page, Page Up and Page Down would both turn the page.
  const markups = (pageId) => S(`s.currentProject.markups[arguments[0]] ?? []`, pageId);
  const key = (...keys) => keysTaken(app.sync, ...keys);

  // Three corners clicked, the fourth double-clicked: the double-click's second press lands on
  // the fourth corner again before the double-click closes the ring.
  let at = await showPage(pages[0]);
  xdotool("mousemove", "--sync", ...at(100, 100));
  await key("1");
  for (const [x, y] of [[400, 400], [1480, 400], [1480, 1480]]) await clickTaken(app.sync, at(x, y), `corner ${x},${y}`);
  // The release ends the press's pointer capture, which WebKit follows with a leave and an enter
  // of the unmoved pointer: the crosshair stays where the pointer is.
  const crosshair = await app.sync(`const svg = document.querySelector('[data-testid="snap-cursor"]'); const c = svg.querySelector("circle"); const box = svg.getBoundingClientRect();
    return { shown: svg.style.display, at: [window.screenX + box.left + Number(c.getAttribute("cx")), window.screenY + box.top + Number(c.getAttribute("cy"))], cursor: document.querySelector('[data-testid="page-surface"]').style.cursor };`);
  check(
    "after a real click the crosshair stays at the unmoved pointer, the system cursor hidden",
    crosshair.shown === "block" && crosshair.cursor === "none" && crosshair.at.every((v, i) => Math.abs(v - at(1480, 1480)[i]) <= 1),
    JSON.stringify(crosshair),
  );
  const above = await app.sync(`const b = document.querySelector('[data-testid="page-surface"]').getBoundingClientRect(); return [window.screenX + b.left + 200, window.screenY + b.top - 10];`);
  xdotool("mousemove", "--sync", ...above);
  const gone = await until(app, `return document.querySelector('[data-testid="snap-cursor"]').style.display === "none"`, "the crosshair to go", [], 5000).catch(() => false);
  check("the pointer moved off the page takes the crosshair along", gone === true);
  await clickTaken(app.sync, at(400, 1480), "the last corner, twice", { repeat: 2 });
  await until(app, `return (globalThis.__KORVANEL_STORE__.getState().currentProject.markups[arguments[0]] ?? [])[0]?.paths.length === 1`, "the closed area", [pages[0]]);
  const [area] = await markups(pages[0]);
  const ring = [{ x: 400, y: 400 }, { x: 1480, y: 400 }, { x: 1480, y: 1480 }, { x: 400, y: 1480 }];
  check("a double-click closes the area with each corner once", JSON.stringify(area.paths) === JSON.stringify([ring]) && area.properties.value === 1080 * 1080, JSON.stringify(area));
  const idle = await S(`[s.activeTool, s.currentProject.markups[arguments[0]].length]`, pages[0]);
  check("the area tool stays on, with no other markup begun", JSON.stringify(idle) === JSON.stringify(["area", 1]), JSON.stringify(idle));

  // A run on the letter set's second page, selected; its Line Thickness slider focused by a click.
  at = await showPage(pages[1]);
  xdotool("mousemove", "--sync", ...at(100, 100));
  await key("2");
  await clickTaken(app.sync, at(400, 400), "the run's start");
  await clickTaken(app.sync, at(1200, 400), "the run's end");
  await key("Return");
  await until(app, `return (globalThis.__KORVANEL_STORE__.getState().currentProject.markups[arguments[0]] ?? [])[0]?.paths.length === 1`, "the run", [pages[1]]);
  const [run] = await markups(pages[1]);
  const place = (selector, text) => screenPlace(app, selector, text);
  await clickTaken(app.sync, await place('[data-testid="properties-panel"] [role="tab"]', "Style"), "the Style tab");
  // The panel's switches keep their text on one line inside them (the export dialog's switch style must not reach them).
  const switchText = await until(app, `const l = [...document.querySelectorAll('[data-testid="properties-panel"] label.kv-switch')].find((e) => e.textContent.includes("Scale with drawing"));
    if (!l) return null;
    const [box, text] = [l.getBoundingClientRect(), l.querySelector("span").getBoundingClientRect()];
    return { inside: text.right <= box.right + 0.5, lines: Math.round(text.height / parseFloat(getComputedStyle(l).fontSize)) };`, "the Scale with drawing switch");
  check("the Style tab's switch shows its text on one line inside it", switchText.inside && switchText.lines === 1, JSON.stringify(switchText));
  const thumb = '[data-testid="properties-panel"] .kv-slider-thumb[aria-label="Line Thickness"]';
  await clickTaken(app.sync, await place(thumb), "the Line Thickness slider");
  await until(app, `return document.activeElement?.matches(arguments[0])`, "the slider to take the focus", [thumb]);
  // The click on the thumb may set a value of its own: the keys' steps count from what it left.
  const thicknessNow = () => S(`s.currentProject.markups[arguments[0]][0].properties.lineThickness ?? 2`, pages[1]);
  await new Promise((r) => setTimeout(r, 300));
  const thickness = await thicknessNow();
  await key("Right", "Right", "Prior");
  await until(app, `return globalThis.__KORVANEL_STORE__.getState().currentProject.markups[arguments[0]][0].properties.lineThickness === arguments[1]`, "the thicker line", [pages[1], thickness + 12]);
  const afterSlider = await S(`[s.currentPageId, s.currentProject.markups[arguments[0]][0]]`, pages[1]);
  check(
    "arrows and Page Up on the focused slider change the thickness only",
    afterSlider[0] === pages[1] && JSON.stringify(afterSlider[1].paths) === JSON.stringify(run.paths) && afterSlider[1].properties.lineThickness === thickness + 12,
    JSON.stringify({ thickness, afterSlider }),
  );

  // The scale menu opened with a click; its items are walked with the arrows.
  await clickTaken(app.sync, await place('[data-testid="scale-selector"]'), "the scale selector");
  await until(app, `return document.activeElement?.closest('[role="menu"]') != null`, "the menu to take the focus");
  await key("Down", "Down");
  await until(app, `return document.activeElement?.closest('[role="menu"]') != null && document.activeElement.textContent.trim() !== ""`, "an item to take the focus");
  const afterMenu = await markups(pages[1]);
  check("arrows in the open scale menu leave the selected run where it was", JSON.stringify(afterMenu[0].paths) === JSON.stringify(run.paths), JSON.stringify(afterMenu[0].paths));
  await key("Escape");
  await until(app, `return !document.querySelector('[role="menu"]')`, "the menu to close");

  // A calibration left by Escape after its first click, then one ended by choosing a preset: the
  // run's next clicks draw and open no calibration dialog.
  const chooseScale = async (item) => {
    await clickTaken(app.sync, await place('[data-testid="scale-selector"]'), "the scale selector");
    await clickTaken(app.sync, await place('[role="menuitem"]', item), item);
    await until(app, `return !document.querySelector('[role="menu"]')`, "the menu to close");
  };
  const runs = () => S(`(s.currentProject.markups[arguments[0]] ?? []).filter((m) => m.type === "linear").reduce((n, m) => n + m.paths.length, 0)`, pages[1]);
  const drawRun = async (y) => {
    xdotool("mousemove", "--sync", ...at(100, y));
    await key("2");
    await clickTaken(app.sync, at(400, y), "a run's start");
    await clickTaken(app.sync, at(1200, y), "a run's end");
    await key("Return");
  };
  const before = await runs();
  await chooseScale("Calibrate Scale");
  await clickTaken(app.sync, at(400, 800), "the first calibration point");
  await key("Escape");
  await drawRun(1000);
  await until(app, `return document.querySelector('[data-testid="calibration-dialog"]') || globalThis.__KORVANEL_STORE__.getState().currentProject.markups[arguments[0]].some((m) => m.type === "linear" && m.paths.some((p) => p[0].y === 1000))`, "the run or the dialog", [pages[1]]);
  const afterEscape = await S(`[!!document.querySelector('[data-testid="calibration-dialog"]'), s.isCalibrating]`);
  check("Escape after the first calibration click ends it: the next clicks draw a run", JSON.stringify(afterEscape) === "[false,false]" && (await runs()) === before + 1, JSON.stringify({ afterEscape, before, runs: await runs() }));
  await chooseScale("Calibrate Scale");
  await chooseScale(`1/8" = 1'0"`);
  // Two clicks on the page after the preset: a calibration still running would open its dialog.
  await drawRun(1200);
  await new Promise((r) => setTimeout(r, 500));
  const afterPreset = await S(`[!!document.querySelector('[data-testid="calibration-dialog"]'), s.isCalibrating, s.currentProject.pageMetadata[arguments[0]].scale.pixelsPerFoot]`, pages[1]);
  check("a preset chosen while calibrating sets the scale and ends it: the next clicks open no calibration dialog", JSON.stringify(afterPreset) === "[false,false,27]", JSON.stringify({ afterPreset }));

  // On sheets turned both ways and on a cropped one, real clicks on the corners of the drawn box
  // give its true size.
  const odd = await app.script(
    `const s = () => globalThis.__KORVANEL_STORE__.getState();
    await s().uploadPdfs([{ path: arguments[0], name: "odd_sheets.pdf" }]);
    return s().currentProject.pdfs.find((p) => p.name === "odd_sheets.pdf").id;`,
    path.join(fixtureDir, "odd_sheets.pdf"),
  );
  const boxes = Object.fromEntries(readFileSync(path.join(fixtureDir, "odd_sheets.txt"), "utf8").trim().split("\n").filter((l) => !l.startsWith("#")).map((l) => l.split(/\s+/)).map(([name, ...n]) => [name, n.map(Number)]));
  for (const name of ["rotate90", "rotate270", "cropped"]) {
    const [index, x0, y0, x1, y1, wIn, hIn] = boxes[name];
    const pageId = `${odd}:${index}`;
    at = await showPage(pageId);
    xdotool("mousemove", "--sync", ...at(x0 * 3 - 60, y0 * 3 - 60));
    await key("1");
    for (const [x, y] of [[x0, y0], [x1, y0], [x1, y1], [x0, y1]]) await clickTaken(app.sync, at(x * 3, y * 3), `${name} corner ${x},${y}`);
    await key("Return");
    await until(app, `return (globalThis.__KORVANEL_STORE__.getState().currentProject.markups[arguments[0]] ?? []).some((m) => m.type === "area" && m.paths[0]?.length === 4)`, `the ${name} area`, [pageId]);
    const [box] = await markups(pageId);
    const squareFeet = box.properties.value / 54 / 54;
    check(`${name}: the box clicked with the real pointer measures ${wIn * 4 * hIn * 4} sq ft at 1/4"`, Math.abs(squareFeet - wIn * 4 * hIn * 4) < 0.05, JSON.stringify({ squareFeet, paths: box.paths }));
  }
});
