// Real X input (xdotool under xvfb-run) while the page's main thread is busy, as it is while a
// dense sheet draws: WebKitGTK then hands a wheel step over ahead of the presses made before it,
// and the ruler's second click must still land where the user saw it, under the view from before
// the zoom. A quick tap of S made meanwhile still toggles snapping (the events carry when the key
// moved). Page Down and a count click made while held: the click is handled before the next page
// shows, and puts no point on it under the view of the page before.
//   node e2e/busy_page_window.e2e.mjs <korvanel> <fixture folder>
import path from "node:path";
import { runWindowTest, until, windowGeometry, windowsNamed, xdotool } from "./webdriver.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Page script: the main thread held for `arguments[0]` ms in a task of its own, from a moment
 * after the call has returned (the driver's answer must not wait for it); its start and end are noted, and every input event's own time. */
const HOLD = `const ms = arguments[0];
  globalThis.__E2E_BUSY__ = { events: [] };
  if (!globalThis.__E2E_BUSY_EVENTS__) {
    globalThis.__E2E_BUSY_EVENTS__ = true;
    for (const t of ["pointerdown", "pointerup", "wheel", "keydown", "keyup"]) addEventListener(t, (e) => globalThis.__E2E_BUSY__.events.push({ t, at: e.timeStamp }), true);
  }
  setTimeout(() => {
    const b = globalThis.__E2E_BUSY__;
    b.from = performance.now();
    while (performance.now() < b.from + ms);
    b.to = performance.now();
  }, 50);
  return true;`;

/** Whether every noted event of `types` happened while the page was held (else the input came
 * too late to test anything: a loaded machine's xdotool may take that long). */
const HELD_THROUGH = `((types) => {
  const b = globalThis.__E2E_BUSY__;
  const events = b.events.filter((e) => types.includes(e.t));
  return b.to !== undefined && events.length > 0 && events.every((e) => e.at > b.from && e.at < b.to);
})`;

await runWindowTest("busy page window", "<korvanel> <fixtures>", async ({ args: [, fixtureDir], app, check }) => {
  const opened = await app.script(
    `const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().createProject("Busy Page");
    await s().uploadPdfs([{ path: arguments[0], name: "letter.pdf" }]);
    const shown = () => { const c = globalThis.__KORVANEL_PAGE_CANVAS__; return c && c.shownPage() === s().currentPageId && !c.isLoading(); };
    for (const end = Date.now() + 60000; Date.now() < end && !shown(); ) await new Promise((r) => setTimeout(r, 50));
    return shown();`,
    path.join(fixtureDir, "letter.pdf"),
  );
  check("setup: the page shows", opened === true);
  const win = windowGeometry(windowsNamed("^Korvanel$")[0]);
  const [a, b, c] = [[win.X + 500, win.Y + 400], [win.X + 800, win.Y + 500], [win.X + 1000, win.Y + 300]];
  xdotool("mousemove", "--sync", ...a);

  // Two ruler clicks, then a wheel step elsewhere, all while the page is held. Tried
  // again with a longer hold when the input came after the hold had ended.
  let result = null;
  for (const hold of [2500, 5000, 10000]) {
    const before = await app.sync(
      `const s = globalThis.__KORVANEL_STORE__.getState(); s.setActiveTool("ruler");
      const v = globalThis.__KORVANEL_PAGE_CANVAS__.getView(); const box = document.querySelector('[data-testid="page-surface"]').getBoundingClientRect();
      const world = ([x, y]) => ({ x: (x - window.screenX - box.left - v.x) / v.scale, y: (y - window.screenY - box.top - v.y) / v.scale });
      return { view: v, rulers: (s.currentProject.markups[s.currentPageId] ?? []).filter((m) => m.type === "ruler").length, a: world(arguments[0]), b: world(arguments[1]) };`,
      [a, b],
    );
    await app.sync(HOLD, [hold]);
    await sleep(200);
    // The pointer stands at the first point already (a move there with --sync would wait for
    // ever). The second click comes later than a double-click's second would.
    xdotool("click", 1);
    await sleep(600);
    xdotool("mousemove", "--sync", ...b);
    xdotool("click", 1);
    // The zoom about another point: about the second click's, that point would stay in place.
    xdotool("mousemove", "--sync", ...c);
    xdotool("click", 4);
    const after = await until(
      app,
      `const b = globalThis.__E2E_BUSY__;
      if (b.events.filter((e) => e.t === "pointerup").length < 2 || !b.events.some((e) => e.t === "wheel")) return null;
      const s = globalThis.__KORVANEL_STORE__.getState(); const rulers = (s.currentProject.markups[s.currentPageId] ?? []).filter((m) => m.type === "ruler");
      return { path: rulers.length > arguments[0] ? rulers.at(-1).paths[0] ?? null : null, held: ${HELD_THROUGH}(arguments[1]), events: b.events.map((e) => e.t) };`,
      "the clicks and the wheel step",
      [before.rulers, ["pointerdown", "wheel"]],
    );
    // Back to the view, the tool and the pointer of the start for the next try.
    await app.sync(`globalThis.__KORVANEL_PAGE_CANVAS__.setView(arguments[0]); return true;`, [before.view]);
    xdotool("mousemove", "--sync", ...a);
    result = { before, after, hold };
    // The case under test: the wheel step handed over ahead of the second click.
    after.overtaken = after.events.indexOf("wheel") < after.events.lastIndexOf("pointerdown");
    if (after.held && after.overtaken && after.path?.length === 2) break;
  }
  const near = (p, q) => Math.hypot(p.x - q.x, p.y - q.y) < 2;
  const [first, second] = result.after.path ?? [];
  check("the input came while the page was held, and the wheel step was handled ahead of the second click", result.after.held && result.after.overtaken, JSON.stringify(result));
  check("a ruler click made before a wheel step lands where it was made, though handled after it", !!second && near(first, result.before.a) && near(second, result.before.b), JSON.stringify(result));

  // A quick tap of S while held: a tap (snapping toggles), not a hold.
  let tapped = null;
  for (const hold of [1500, 3000, 6000]) {
    const snap = await app.sync(`globalThis.__KORVANEL_STORE__.getState().setActiveTool("select"); return globalThis.__KORVANEL_STORE__.getState().preferences.snapEnabled;`);
    await app.sync(HOLD, [hold]);
    await sleep(200);
    xdotool("key", "--delay", 40, "s");
    tapped = await until(
      app,
      `const b = globalThis.__E2E_BUSY__; if (!b.events.some((e) => e.t === "keyup")) return null;
      return { toggled: globalThis.__KORVANEL_STORE__.getState().preferences.snapEnabled !== arguments[0], held: ${HELD_THROUGH}(arguments[1]), busy: b };`,
      "the tap of S",
      [snap, ["keydown", "keyup"]],
    );
    if (tapped.held) break;
  }
  check("a quick tap of S while the page is held toggles snapping", tapped.held && tapped.toggled, JSON.stringify(tapped));

  // Page Down, then a count click, while held, page 1 zoomed so that its view is far from page 2's
  // fit. Tried again with a longer hold when the input came after the hold, or page 2 showed first.
  const COUNTS = `Object.entries(globalThis.__KORVANEL_STORE__.getState().currentProject.markups).flatMap(([id, ms]) => ms.filter((m) => m.type === "count").flatMap((m) => m.paths.flat().map((p) => ({ id, ...p }))))`;
  const shownNow = `const c = globalThis.__KORVANEL_PAGE_CANVAS__; return c.shownPage() === globalThis.__KORVANEL_STORE__.getState().currentPageId && !c.isLoading() || null;`;
  let turned = null;
  for (const hold of [2500, 5000, 10000]) {
    const start = await app.sync(
      `const s = globalThis.__KORVANEL_STORE__.getState(); const [first, second] = [0, 1].map((i) => s.currentProject.pdfs[0].id + ":" + i);
      // Counting asks for a scale.
      for (const id of [first, second]) s.setPageScale(id, { id: "arch-1-4", name: "quarter inch", category: "architectural", pixelsPerFoot: 54, displayUnit: "ft" });
      s.setCurrentPageId(first); s.setActiveTool("count"); return first;`,
    );
    await until(app, shownNow, "page 1 to show");
    await app.sync(`const c = globalThis.__KORVANEL_PAGE_CANVAS__; const v = c.getView(); c.setView({ scale: v.scale * 2, x: v.x - 300, y: v.y - 200 });
      addEventListener("pointerdown", function noted() {
        removeEventListener("pointerdown", noted, true);
        globalThis.__E2E_BUSY__.press = { page: globalThis.__KORVANEL_STORE__.getState().currentPageId, shown: c.shownPage() };
      }, true);
      return true;`);
    const before = await app.sync(`return ${COUNTS};`);
    await app.sync(HOLD, [hold]);
    await sleep(200);
    xdotool("key", "Next");
    xdotool("click", 1);
    await until(app, `return globalThis.__E2E_BUSY__.press ?? null;`, "the click after Page Down");
    await until(app, shownNow, "page 2 to show");
    const after = await app.sync(`return { counts: ${COUNTS}, press: globalThis.__E2E_BUSY__.press, held: ${HELD_THROUGH}(arguments[0]), page: globalThis.__KORVANEL_STORE__.getState().currentPageId };`, [["pointerdown", "keydown"]]);
    turned = { hold, start, before, after };
    if (after.held && after.press.page === after.page && after.press.shown !== after.page) break;
  }
  check("Page Down and a click came while held, the click handled before page 2 showed",
    turned.after.held && turned.after.page !== turned.start && turned.after.press.page === turned.after.page && turned.after.press.shown !== turned.after.page, JSON.stringify(turned));
  check("a count click made before page 2 showed puts no point on it, nor on page 1", turned.after.counts.length === turned.before.length, JSON.stringify(turned));
});
