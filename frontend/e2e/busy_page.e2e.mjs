// Input to a page whose main thread is busy (a long task right after a click, as a dense sheet's
// drawing is), in headless Chromium against korvanel-devhost: a length typed at once after the
// calibration's second click goes into the dialog's field, though the page handles those keys
// before the moment after which the field takes the keyboard by itself; a right-click's menu
// whose answer comes after a later press of the user stays shut; Ctrl+Z twice takes two steps.
//   node e2e/busy_page.e2e.mjs <korvanel-devhost> <built front end> <fixture folder>
import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { checklist, runChecked, shutDown, startOnMainPage } from "./devhostRun.mjs";
import { pageShown, settle, throughInvoke, waitFor } from "./pageSteps.mjs";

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
}, async () => {
  await shutDown(browser, host);
  rmSync(tmpDir, { recursive: true, force: true });
});
