// Input to a page whose main thread is busy (a long task right after a click, as a dense sheet's
// drawing is), in headless Chromium against korvanel-devhost: a length typed at once after the
// calibration's second click goes into the dialog's field, though the page handles those keys
// before the moment after which the field takes the keyboard by itself; a right-click's menu
// whose answer comes after a later press of the user stays shut; Ctrl+Z twice takes two steps; a
// count or ruler click sent with a page turn (Page Down, Page Up, a click in the page list),
// handled before the new page shows, puts no point on it (the user saw no view of it), while a
// click once it shows lands where it pointed.
//   node e2e/busy_page.e2e.mjs <korvanel-devhost> <built front end> <fixture folder>
import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { checklist, runChecked, shutDown, startOnMainPage } from "./devhostRun.mjs";
import { clickWorld, pageShown, settle, throughInvoke, waitFor } from "./pageSteps.mjs";

const [devhostBin, distDir, fixtureDir] = process.argv.slice(2);
const checks = checklist("e2e busy page");
const { check } = checks;
const tmpDir = mkdtempSync(path.join(os.tmpdir(), "kv-busy-page-"));
const { host, browser, page } = await startOnMainPage(devhostBin, distDir, tmpDir);

await runChecked(checks, async () => {
  await page.evaluate(async (p) => {
    const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().createProject("Busy Page");
    await s().uploadPdfs([{ path: p, name: "letter.pdf" }]);
  }, path.join(fixtureDir, "letter.pdf"));
  await pageShown(page);
  const cdp = await page.context().newCDPSession(page);

  // Sent without waiting for the page between them: CDP answers each key once the page took it.
  const type = (text) =>
    Promise.all([...text].flatMap((ch) => ["keyDown", "keyUp"].map((t) => cdp.send("Input.dispatchKeyEvent", { type: t, key: ch, code: `Digit${ch}`, text: t === "keyDown" ? ch : undefined, windowsVirtualKeyCode: ch.charCodeAt(0) }))));

  // The second click's release runs a long task; keys typed before it ended wait for it. Tried
  // again with a longer task when they came after it (a loaded machine).
  let seen = null;
  for (const hold of [1000, 3000, 6000]) {
    await page.evaluate((ms) => {
      globalThis.__KORVANEL_STORE__.getState().setIsCalibrating(true);
      const busy = (globalThis.__E2E_BUSY__ = { keys: [] });
      addEventListener("keydown", (e) => busy.keys.push({ typed: e.timeStamp, handled: performance.now() }), true);
      let clicks = 0;
      addEventListener("pointerup", function held() {
        if (++clicks < 2) return;
        removeEventListener("pointerup", held, true);
        busy.from = performance.now();
        while (performance.now() < busy.from + ms);
        busy.to = performance.now();
      }, true);
    }, hold);
    await page.mouse.click(600, 400);
    await page.mouse.move(900, 400);
    await page.mouse.down();
    // The release and the keys go out together: the keys wait in the page while the release's task runs.
    await Promise.all([cdp.send("Input.dispatchMouseEvent", { type: "mouseReleased", x: 900, y: 400, button: "left", clickCount: 1 }), type("25")]);
    await waitFor(page, () => !!document.querySelector('[data-testid="calibration-dialog"] input'), null, "the calibration dialog");
    seen = await page.evaluate(() => {
      const b = globalThis.__E2E_BUSY__;
      return { held: b.keys.length === 2 && b.keys.every((k) => k.typed < b.to && k.handled >= b.to), value: document.querySelector('[data-testid="calibration-dialog"] input').value, focused: document.activeElement?.tagName };
    });
    if (seen.held) break;
    await page.keyboard.press("Escape");
    await waitFor(page, () => !document.querySelector('[data-testid="calibration-dialog"]'), null, "the dialog to close");
  }
  check("the keys came while the page was busy", seen.held, JSON.stringify(seen));
  check("a length typed at once after the second click goes into the calibration field", seen.value === "25" && seen.focused === "INPUT", JSON.stringify(seen));

  // A right-click on an area, then a press elsewhere made while the page is busy: the menu's
  // answer comes after the press was handled, and no menu opens over what the user did next.
  await page.keyboard.press("Escape");
  await waitFor(page, () => !document.querySelector('[data-testid="calibration-dialog"]'), null, "the calibration dialog to close");
  await page.evaluate(() => {
    const s = globalThis.__KORVANEL_STORE__.getState();
    s.setActiveTool("select");
    s.addMarkup({ id: "floor", type: "area", pageId: s.currentPageId, paths: [[{ x: 100, y: 100 }, { x: 1500, y: 100 }, { x: 1500, y: 1500 }, { x: 100, y: 1500 }]], properties: structuredClone(s.toolDefaults.area) });
    const order = (globalThis.__E2E_ORDER__ = []);
    addEventListener("pointerdown", (e) => e.button === 0 && order.push("press"), true);
  });
  // The menu's answer noted as it reaches the page.
  await page.evaluate(throughInvoke(`(c, a, inner) => inner.invoke(c, a).then((answer) => (c === "get_markup_candidates" && globalThis.__E2E_ORDER__.push("answer"), answer))`));
  const inside = await page.evaluate(() => {
    const r = document.querySelector('[data-testid="page-surface"]').getBoundingClientRect();
    const v = globalThis.__KORVANEL_PAGE_CANVAS__.getView();
    return { x: r.left + 800 * v.scale + v.x, y: r.top + 800 * v.scale + v.y };
  });
  const mouse = (type, x, y, button, buttons) => cdp.send("Input.dispatchMouseEvent", { type, x, y, button, buttons, clickCount: 1 });
  await page.mouse.click(inside.x, inside.y, { button: "right" });
  await waitFor(page, () => !!document.querySelector('[data-testid="canvas-context-menu"]'), null, "the menu of a right-click on an idle page");
  await page.keyboard.press("Escape");
  await waitFor(page, () => !document.querySelector('[data-testid="canvas-context-menu"]'), null, "the menu to close");
  let order = null;
  for (const hold of [1000, 3000, 6000]) {
    await page.evaluate((ms) => {
      globalThis.__E2E_ORDER__.length = 0;
      addEventListener("contextmenu", () => setTimeout(() => { const end = performance.now() + ms; while (performance.now() < end); }, 0), { once: true, capture: true });
    }, hold);
    await page.mouse.move(inside.x, inside.y);
    await Promise.all([mouse("mousePressed", inside.x, inside.y, "right", 2), mouse("mouseReleased", inside.x, inside.y, "right", 0), mouse("mousePressed", 700, 120, "left", 1), mouse("mouseReleased", 700, 120, "left", 0)]);
    await waitFor(page, () => globalThis.__E2E_ORDER__.length >= 2, null, "the press and the menu's answer");
    order = await page.evaluate(() => [...globalThis.__E2E_ORDER__]);
    if (order[0] === "press") break;
  }
  // The menu would show in the frame after its answer: two frames on, it has.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const menuOpen = await page.evaluate(() => !!document.querySelector('[data-testid="canvas-context-menu"]'));
  check("the press was handled before the menu's answer", order[0] === "press", JSON.stringify(order));
  check("no menu opens after a press the user made since the right-click", !menuOpen, JSON.stringify(order));

  // Ctrl+Z twice in quick succession while the first one's handling keeps the page busy: two steps back.
  const counted = () => page.evaluate(() => { const s = globalThis.__KORVANEL_STORE__.getState(); return (s.currentProject.markups[s.currentPageId] ?? []).length; });
  await page.mouse.click(700, 120);
  const before = await counted();
  await page.evaluate(() => {
    const s = globalThis.__KORVANEL_STORE__.getState();
    for (const [id, x] of [["first", 200], ["second", 400]]) s.addMarkup({ id, type: "count", pageId: s.currentPageId, paths: [[{ x, y: 200 }]], properties: structuredClone(s.toolDefaults.count) });
    addEventListener("keydown", () => { const end = performance.now() + 1000; while (performance.now() < end); }, { once: true, capture: true });
  });
  const ctrlZ = (type) => cdp.send("Input.dispatchKeyEvent", { type, key: "z", code: "KeyZ", windowsVirtualKeyCode: 90, modifiers: 2 });
  await Promise.all([ctrlZ("rawKeyDown"), ctrlZ("keyUp"), ctrlZ("rawKeyDown"), ctrlZ("keyUp")]);
  const undone = await settle(counted, (n) => n === before, 10000);
  check("Ctrl+Z pressed twice while the page is busy takes two steps back", undone === before, `${before} before, ${undone} after`);

  // A page turn and a click sent together, the turn's key holding the page: the click is handled
  // after the turn and before the new page shows. The old page is zoomed, so its view is far from
  // the new page's fit. Tried again with a longer hold when the click came after the page showed.
  const ids = await page.evaluate(() => {
    const s = globalThis.__KORVANEL_STORE__.getState();
    const pages = [0, 1].map((i) => `${s.currentProject.pdfs[0].id}:${i}`);
    // Counting asks for a scale.
    for (const id of pages) s.setPageScale(id, { id: "arch-1-4", name: "quarter inch", category: "architectural", pixelsPerFoot: 54, displayUnit: "ft" });
    return pages;
  });
  const key = (type, name, code) => cdp.send("Input.dispatchKeyEvent", { type, key: name, code: name, windowsVirtualKeyCode: code });
  /** A turn by a key, held after the window's own key handler has turned the page. */
  const byKey = (name, code) => ({ holdOn: { type: "keydown", key: name }, inputs: async () => [() => key("rawKeyDown", name, code), () => key("keyUp", name, code)] });
  /** A turn by a click in the page list, held after the list's own click handler. The list is shown
   * (choosing a tool shows the tool's panel), its row found where it stands once it stays put. */
  const byList = (pageId) => {
    const selector = `[id="page-item-${pageId}"] button`;
    const centre = () => page.evaluate((sel) => { const b = document.querySelector(sel).getBoundingClientRect(); return JSON.stringify({ x: b.left + b.width / 2, y: b.top + b.height / 2 }); }, selector);
    return {
      holdOn: { type: "click", selector },
      inputs: async () => {
        await page.evaluate(() => globalThis.__KORVANEL_STORE__.getState().setSidebarView("pages"));
        await waitFor(page, (sel) => !!document.querySelector(sel), selector, "the page list");
        let [was, r] = [null, await centre()];
        while (r !== was) [was, r] = [r, await new Promise((done) => setTimeout(done, 100)).then(centre)];
        const { x, y } = JSON.parse(r);
        return [() => mouse("mousePressed", x, y, "left", 1), () => mouse("mouseReleased", x, y, "left", 0)];
      },
    };
  };
  const marked = (pageId, type) => page.evaluate(([id, t]) => (globalThis.__KORVANEL_STORE__.getState().currentProject.markups[id] ?? []).filter((m) => m.type === t).map((m) => m.paths.flat()), [pageId, type]);
  const near = (p, q) => Math.hypot(p.x - q.x, p.y - q.y) < 1;
  const turnAndClick = async ({ from, to, turn, tool, at }) => {
    let seen = null;
    let fitted = null;
    for (const hold of [1000, 3000, 6000]) {
      await page.evaluate(([id, t]) => {
        const s = globalThis.__KORVANEL_STORE__.getState();
        s.setCurrentPageId(id);
        s.setActiveTool(t);
      }, [from, tool]);
      await pageShown(page);
      // The page turned to last, fitted; zoomed from that fit on every try.
      fitted ??= await page.evaluate(() => globalThis.__KORVANEL_PAGE_CANVAS__.getView());
      await page.evaluate((v) => globalThis.__KORVANEL_PAGE_CANVAS__.setView({ scale: v.scale * 2, x: v.x - 300, y: v.y - 200 }), fitted);
      const before = { from: await marked(from, tool), to: await marked(to, tool) };
      await page.evaluate(([on, ms]) => {
        const turn = (globalThis.__E2E_TURN__ = {});
        addEventListener(on.type, function held(e) {
          if (on.key ? e.key !== on.key : !e.target.closest?.(on.selector)) return;
          removeEventListener(on.type, held);
          const end = performance.now() + ms;
          while (performance.now() < end);
        });
        addEventListener("pointerdown", function noted(e) {
          if (!e.target.closest?.('[data-testid="page-surface"]')) return;
          removeEventListener("pointerdown", noted, true);
          turn.press = { page: globalThis.__KORVANEL_STORE__.getState().currentPageId, shown: globalThis.__KORVANEL_PAGE_CANVAS__.shownPage() };
        }, true);
      }, [turn.holdOn, hold]);
      const turning = await turn.inputs();
      await Promise.all([...turning.map((send) => send()), mouse("mousePressed", at[0], at[1], "left", 1), mouse("mouseReleased", at[0], at[1], "left", 0)]);
      await waitFor(page, () => !!globalThis.__E2E_TURN__.press, null, "the click sent with the turn");
      await pageShown(page);
      const press = await page.evaluate(() => globalThis.__E2E_TURN__.press);
      seen = { hold, press, before, after: { from: await marked(from, tool), to: await marked(to, tool) } };
      if (press.page === to && press.shown !== to) break;
    }
    check(`the ${tool} click was handled after the turn, before the new page showed`, seen.press.page === to && seen.press.shown !== to, JSON.stringify(seen));
    return seen;
  };

  const turnedCount = await turnAndClick({ from: ids[0], to: ids[1], turn: byKey("PageDown", 34), tool: "count", at: [640, 420] });
  check("a count click made before the turned-to page showed puts no point on it, nor on the page before",
    turnedCount.after.to.flat().length === turnedCount.before.to.flat().length && turnedCount.after.from.flat().length === turnedCount.before.from.flat().length, JSON.stringify(turnedCount));
  const countAt = { x: 900, y: 1000 };
  await clickWorld(page, [[countAt.x, countAt.y]]);
  const counts = (await settle(() => marked(ids[1], "count"), (m) => m.flat().length > turnedCount.after.to.flat().length, 10000)).flat();
  check("a count click once the page shows lands where it pointed on it", counts.length === turnedCount.after.to.flat().length + 1 && near(counts.at(-1), countAt), JSON.stringify({ counts, countAt }));

  // Back, with the ruler: the click sent with the turn must not become the ruler's first point.
  const measured = await turnAndClick({ from: ids[1], to: ids[0], turn: byKey("PageUp", 33), tool: "ruler", at: [640, 420] });
  const [a, b] = [{ x: 600, y: 700 }, { x: 1200, y: 1100 }];
  await clickWorld(page, [[a.x, a.y], [b.x, b.y]], { gap: 600 });
  const rulers = await settle(() => marked(ids[0], "ruler"), (m) => m.length > measured.after.to.length, 10000);
  const ruler = rulers.at(-1) ?? [];
  check("a ruler click made before the turned-to page showed starts no ruler: the two clicks once it shows make it",
    rulers.length === measured.after.to.length + 1 && ruler.length === 2 && near(ruler[0], a) && near(ruler[1], b), JSON.stringify({ measured, rulers }));

  // A turn by a click in the page list, and a count click sent with it.
  const listed = await turnAndClick({ from: ids[0], to: ids[1], turn: byList(ids[1]), tool: "count", at: [640, 420] });
  check("a count click sent with a click in the page list puts no point on the page turned to, nor on the page before",
    listed.after.to.flat().length === listed.before.to.flat().length && listed.after.from.flat().length === listed.before.from.flat().length, JSON.stringify(listed));
}, async () => {
  await shutDown(browser, host);
  rmSync(tmpDir, { recursive: true, force: true });
});
