// A day of paging through a plan set, compressed: Page Down and Up tapped and held, jumps through
// the page list, zoom, markups on many pages, the thumbnails scrolled end to end, search, a second
// project opened and left, a viewer window opened and closed. Samples the resident memory of every
// process of the application every few seconds (and the JS heap where the engine tells it) and
// times each tapped page turn to the page's first pixels. Either in the real window (korvanel
// under Xvfb, real X keys, wheel and pointer) or in headless Chromium against the dev host.
//   xvfb-run -a -s "-screen 0 1600x1000x24" node bench/plan_set_walk.mjs window <korvanel> \
//     <plan set pdf> <second pdf> <report json> [rounds]
//   node bench/plan_set_walk.mjs chromium <korvanel-devhost>:<front end> <plan set pdf> <second pdf> <report json> [rounds]
// The plan set is built by bench/make_plan_set_500.sh; a round turns about 130 pages.
import { launchChromium, startDevhost } from "../frontend/e2e/devhostRun.mjs";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { openAppSession, startDriver, startWindowManager, wd, windowGeometry, windowsNamed, xdotool } from "../frontend/e2e/webdriver.mjs";
import { memory } from "./process_memory.mjs";

const [engine, binary, planSet, secondPdf, reportPath, roundsArg] = process.argv.slice(2);
if (!reportPath || !["window", "chromium"].includes(engine)) {
  console.error("usage: plan_set_walk.mjs window|chromium <korvanel | korvanel-devhost:front end> <plan set pdf> <second pdf> <report json> [rounds]");
  process.exit(2);
}
const rounds = Number(roundsArg ?? 4);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const STATE = `const s = globalThis.__KORVANEL_STORE__.getState(); const c = globalThis.__KORVANEL_PAGE_CANVAS__;
  return { page: s.currentPageId, shown: c?.shownPage() ?? null, loading: c?.isLoading() ?? true,
    heap: performance.memory ? Math.round(performance.memory.usedJSHeapSize / 1048576) : null,
    images: document.images.length };`;

/**
 * The application and its input: `sync(body, args)` and `script(body, ...args)` run a function
 * body in the main page (`arguments` holds the args), `key`, `hold`, `wheel`, `click` and `type`
 * send input, `viewer()` opens a viewer window from the page list's menu and closes it again.
 */
async function realWindow() {
  // A window manager, so that the viewer window is closed as a user closes it (Alt+F4).
  const config = mkdtempSync(path.join(os.tmpdir(), "kv-walk-"));
  const { wm } = await startWindowManager(config);
  const { driver, base } = await startDriver({ ...process.env });
  const app = await openAppSession(base, binary);
  let win = null;
  const at = ([x, y]) => xdotool("mousemove", "--sync", win.X + x, win.Y + y);
  return {
    ready: app.ready,
    sync: app.sync,
    script: app.script,
    placed() {
      win = windowGeometry(windowsNamed("^Korvanel$")[0]);
      return [Math.round(win.WIDTH * 0.6), Math.round(win.HEIGHT * 0.5)];
    },
    key: (name) => xdotool("key", { PageDown: "Next", PageUp: "Prior", Enter: "Return", Escape: "Escape", "Control+f": "ctrl+f" }[name] ?? name),
    async hold(name, ms) {
      xdotool("keydown", name === "PageDown" ? "Next" : "Prior");
      await sleep(ms);
      xdotool("keyup", name === "PageDown" ? "Next" : "Prior");
    },
    wheel(point, up, clicks) {
      at(point);
      xdotool("keydown", "ctrl");
      xdotool("click", "--repeat", clicks, "--delay", 60, up ? 4 : 5);
      xdotool("keyup", "ctrl");
    },
    click(point, button = 1) {
      at(point);
      xdotool("click", button);
    },
    type: (text) => xdotool("type", "--delay", 30, text),
    // A viewer window opened from the menu, then closed with Alt+F4; the main window gets the keys again.
    async viewer(openIt) {
      const named = () => windowsNamed(" - Plan Set Walk$");
      await openIt();
      let viewer = null;
      for (const end = Date.now() + 30000; Date.now() < end && !viewer; await sleep(200)) viewer = named()[0] ?? null;
      if (!viewer) return false;
      await sleep(3000);
      xdotool("windowactivate", "--sync", viewer);
      xdotool("key", "alt+F4");
      for (const end = Date.now() + 10000; Date.now() < end && named().length; ) await sleep(200);
      xdotool("windowactivate", "--sync", windowsNamed("^Korvanel$")[0]);
      return named().length === 0;
    },
    async end() {
      await app.end();
      driver.kill("SIGTERM");
      wm.kill("SIGTERM");
      rmSync(config, { recursive: true, force: true });
    },
  };
}

async function chromiumPage() {
  const [devhostBin, distDir] = binary.split(":");
  const host = await startDevhost(devhostBin, distDir, {}, true);
  const browser = await launchChromium();
  const context = await browser.newContext({ viewport: { width: 1600, height: 1000 } });
  const page = await context.newPage();
  await page.goto(host.url);
  const ready = !!(await page.waitForSelector('[data-testid="app-layout"]', { timeout: 60000 }).catch(() => null));
  const call = (async, body, args) => page.evaluate(`(${async ? "async " : ""}function () { ${body} }).apply(null, ${JSON.stringify(args)})`);
  return {
    ready,
    sync: (body, args = []) => call(false, body, args),
    script: (body, ...args) => call(true, body, args).catch((e) => ({ failed: String(e) })),
    placed: () => [960, 500],
    key: (name) => page.keyboard.press(name),
    // Chromium's input has no key repeat: a held key is its repeats at the usual rate.
    async hold(name, ms) {
      for (const end = Date.now() + ms; Date.now() < end; await sleep(33)) await page.keyboard.press(name);
    },
    async wheel([x, y], up, clicks) {
      await page.mouse.move(x, y);
      await page.keyboard.down("Control");
      for (let i = 0; i < clicks; i++) await page.mouse.wheel(0, up ? -100 : 100), await sleep(60);
      await page.keyboard.up("Control");
    },
    click: ([x, y], button = 1) => page.mouse.click(x, y, { button: button === 3 ? "right" : "left" }),
    type: (text) => page.keyboard.type(text, { delay: 30 }),
    // The dev host makes no windows: the bench answers the menu's request for one as the shell
    // does, by opening the viewer's address (its label and the run's key added) in a page of its own.
    async viewer(openIt) {
      const request = "**/invoke/plugin%3Awebview%7Ccreate_webview_window";
      let made = null;
      await page.route(request, async (route) => {
        const { label, url } = route.request().postDataJSON();
        made = context.newPage().then(async (viewer) => {
          await viewer.goto(`${host.origin}${url}&label=${encodeURIComponent(label)}#kvkey=${host.key}`);
          return viewer;
        });
        await route.fulfill({ status: 200, contentType: "application/json", body: "null" });
      });
      await openIt();
      for (const end = Date.now() + 30000; Date.now() < end && !made; ) await sleep(200);
      await page.unroute(request);
      const opened = await made?.catch(() => null);
      if (!opened) return false;
      const shown = await opened
        .waitForFunction(() => { const c = globalThis.__KORVANEL_PAGE_CANVAS__; return c && c.shownPage() === globalThis.__KORVANEL_STORE__?.getState().currentPageId && !c.isLoading(); }, null, { timeout: 30000 })
        .then(() => true, () => false);
      await sleep(3000);
      await opened.close();
      return shown;
    },
    async end() {
      await browser.close();
      host.child.kill("SIGTERM");
    },
  };
}

const app = engine === "window" ? await realWindow() : await chromiumPage();
const samples = [];
const marks = [];
const turns = [];
const tapRounds = []; // per round, the times of its 60 tapped Page Downs
let turned = 0;
const sample = async (label) => {
  const state = await app.sync(STATE).catch(() => null);
  const entry = { t: Math.round(performance.now()), turned, label, heap: state?.heap ?? null, images: state?.images ?? null, memory: memory(process.pid) };
  samples.push(entry);
  return entry;
};
const sampler = setInterval(() => void sample(null), 3000);
/** The highest resident memory of each process (MiB) over `entries`. */
const peaks = (entries) => {
  const out = new Map();
  for (const { memory: m } of entries) for (const [name, { rss }] of Object.entries(m)) out.set(name, Math.max(out.get(name) ?? 0, rss));
  return out;
};
let markedFrom = 0;
const mark = async (label) => {
  const entry = await sample(label);
  marks.push(entry);
  const step = peaks(samples.slice(markedFrom));
  markedFrom = samples.length;
  const line = Object.entries(entry.memory).map(([n, m]) => `${n} ${m.rss} (${step.get(n)})`).join(", ");
  console.log(`[walk] ${label}: ${turned} turns, RSS MiB now (highest since the last line) ${line}`);
};

/** Waits until the current page's image is drawn; ms from `t0`, or null after 60 s. */
async function shownAfter(t0) {
  for (const end = Date.now() + 60000; Date.now() < end; await sleep(5)) {
    const s = await app.sync(STATE);
    if (s.page && s.shown === s.page && !s.loading) return Math.round(performance.now() - t0);
  }
  return null;
}

let failed = false;
try {
  if (!app.ready) throw new Error("the window never showed its layout");
  const opened = await app.script(
    `const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().createProject("Plan Set Walk");
    const added = await s().uploadPdfs([{ path: arguments[0], name: "plan_set_500.pdf" }]);
    return { ok: added.ok, pdfId: added.added?.[0], pages: s().currentProject.pdfs[0]?.pageCount, project: s().currentProject.id };`,
    planSet,
  );
  if (!opened.ok) throw new Error(`the plan set did not open: ${JSON.stringify(opened)}`);
  const { pdfId, pages, project } = opened;
  await shownAfter(performance.now());
  const centre = app.placed();
  await app.click(centre);
  await mark("start");
  const nextMark = [100, 300, 500];

  const tap = async (key) => {
    const t0 = performance.now();
    await app.key(key);
    const ms = await shownAfter(t0);
    turned++;
    const page = (await app.sync(STATE)).page;
    turns.push({ turned, key, page, ms });
    while (nextMark.length && turned >= nextMark[0]) await mark(`after ${nextMark.shift()} pages`);
  };
  const goTo = (index) => app.sync(`globalThis.__KORVANEL_STORE__.getState().setCurrentPageId(arguments[0]); return true;`, [`${pdfId}:${index}`]);

  for (let round = 0; round < rounds; round++) {
    // Page Down tapped, then held, then Page Up tapped.
    const tapsFrom = turns.length;
    for (let i = 0; i < 60; i++) await tap("PageDown");
    tapRounds.push(turns.slice(tapsFrom).map((t) => t.ms));
    await app.hold("PageDown", 4000);
    turned += 20;
    await shownAfter(performance.now());
    for (let i = 0; i < 20; i++) await tap("PageUp");
    // Jumps through the page list, a turn timed after each.
    for (let i = 0; i < 15; i++) {
      await goTo((round * 97 + i * 37) % pages);
      await shownAfter(performance.now());
      await tap(i % 2 ? "PageUp" : "PageDown");
    }
    // Zoom in and out with the wheel (Ctrl held), on the page under the pointer.
    for (let i = 0; i < 6; i++) {
      await app.wheel(centre, i % 2 === 0, 5);
      await sleep(1500);
    }
    // A count markup on each of 20 pages.
    await app.script(
      `const s = () => globalThis.__KORVANEL_STORE__.getState();
      for (let i = 0; i < 20; i++) {
        const pageId = arguments[0] + ":" + ((arguments[1] * 20 + i * 13) % arguments[2]);
        for (let k = 0; k < 25; k++) s().addMarkup({ id: "walk-" + arguments[1] + "-" + i + "-" + k, type: "count", pageId,
          paths: [[{ x: 200 + k * 40, y: 300 + k * 20 }]], properties: { name: "Walk", color: "#ef4444" } });
      }
      return true;`,
      pdfId, round, pages,
    );
    // The thumbnails scrolled end to end and back: how many cards hold an image, how many loaded.
    await app.script(
      `const s = () => globalThis.__KORVANEL_STORE__.getState();
      s().setSidebarView("pages");
      s().setPageViewMode("thumbnail");
      const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
      await sleep(500);
      if (!document.querySelector('[data-testid^="page-thumb-"]')) document.querySelector(".kv-pdf-header-button")?.click();
      await sleep(300);
      return true;`,
    );
    for (const dir of [1, -1]) {
      const step = `const l = document.querySelector(".kv-sidebar-content"); if (!l) return true; l.scrollTop += arguments[0] * l.clientHeight * 0.9;
        return arguments[0] > 0 ? l.scrollTop + l.clientHeight >= l.scrollHeight - 1 : l.scrollTop <= 0;`;
      for (let i = 0; i < 400 && !(await app.sync(step, [dir])); i++) await sleep(80);
    }
    const thumbs = await app.sync(
      `const imgs = [...document.querySelectorAll('.kv-thumb-frame img')];
      const out = { cards: document.querySelectorAll('[data-testid^="page-thumb-"]').length, images: imgs.length, loaded: imgs.filter((i) => i.complete && i.naturalWidth > 0).length };
      globalThis.__KORVANEL_STORE__.getState().setPageViewMode("list");
      return out;`,
    );
    console.log(`[walk] thumbnails: ${JSON.stringify(thumbs)}`);
    // Search across the set through the search field, with real keys.
    await app.key("Control+f");
    await sleep(500);
    const field = await app.sync(`const f = document.querySelector(".kv-search-input"); if (!f) return false; f.focus(); f.select(); return true;`);
    if (field) {
      await app.type(round % 2 ? "beam" : "Sheet");
      await app.key("Enter");
      await sleep(2000);
      await app.key("Escape");
      await app.sync(`document.activeElement?.blur(); return true;`);
    }
    console.log(`[walk] search ${field ? "typed" : "field not found"}`);
    // A second project, its pages shown, then back to the plan set.
    await app.script(
      `const s = () => globalThis.__KORVANEL_STORE__.getState();
      s().createProject("Second " + arguments[1]);
      await s().uploadPdfs([{ path: arguments[0], name: "second.pdf" }]);
      for (let i = 0; i < 5; i++) { await new Promise((r) => setTimeout(r, 700)); const p = s().currentProject; const id = p.pdfs[0]?.id;
        if (id) s().setCurrentPageId(id + ":" + (i % p.pdfs[0].pageCount)); }
      await s().loadProject(arguments[2]);
      return s().currentProject.id === arguments[2];`,
      secondPdf, round, project,
    );
    await shownAfter(performance.now());
    // A viewer window opened from the page list's menu with real clicks, then closed.
    const row = await app.script(
      `const s = () => globalThis.__KORVANEL_STORE__.getState();
      s().setSidebarView("pages");
      const id = s().currentPageId;
      for (let i = 0; i < 50 && !document.getElementById("page-item-" + id); i++) await new Promise((r) => setTimeout(r, 50));
      const e = document.getElementById("page-item-" + id)?.querySelector(".kv-page-button");
      if (!e) return { missing: id };
      e.scrollIntoView({ block: "center" });
      await new Promise((r) => setTimeout(r, 200));
      const r = e.getBoundingClientRect();
      return { x: r.left + 20, y: r.top + r.height / 2 };`,
    );
    if (row.missing) console.log(`[walk] no page row for ${row.missing}`);
    else {
      const viewed = await app.viewer(async () => {
        await app.click([row.x, row.y], 3);
        await sleep(500);
        const item = await app.sync(`const b = document.querySelector('[data-testid="context-menu"] [role="menuitem"]'); if (!b) return null; const r = b.getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`);
        if (item) await app.click([item.x, item.y]);
      });
      console.log(`[walk] viewer window ${viewed ? "opened and closed" : "never opened"}`);
    }
    await app.click(centre);
    await mark(`round ${round + 1}`);
  }
  await sleep(5000);
  await mark("end");
} catch (error) {
  failed = true;
  console.error(`[walk] failed: ${error.stack ?? error}`);
} finally {
  clearInterval(sampler);
  const sorted = (xs) => xs.filter((x) => x !== null).sort((a, b) => a - b);
  const quantile = (xs, q) => sorted(xs)[Math.floor((sorted(xs).length - 1) * q)] ?? null;
  tapRounds.forEach((ms, i) =>
    console.log(`[walk] round ${i + 1}, tapped Page Down to first pixels: median ${quantile(ms, 0.5)} ms, p90 ${quantile(ms, 0.9)} ms, max ${quantile(ms, 1)} ms`),
  );
  console.log(`[walk] ${turns.filter((t) => t.ms === null).length} of ${turns.length} timed turns never showed`);
  // A second web process of the same name (the viewer's) is its own entry.
  const last = samples.at(-1)?.memory ?? {};
  console.log(`[walk] highest RSS MiB of the walk (at the end): ${[...peaks(samples)].map(([n, peak]) => `${n} ${peak} (${last[n]?.rss ?? "gone"})`).join(", ")}`);
  writeFileSync(reportPath, JSON.stringify({ marks, samples, turns, tapRounds }, null, 1));
  await app.end();
  process.exit(failed ? 1 : 0);
}
