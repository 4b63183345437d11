// WebKitWebDriver for the real-window tests: a free port, the driver, and its JSON wire calls.
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { checklist, runChecked } from "./devhostRun.mjs";
import { throughInvoke } from "./pageSteps.mjs";

/** Real X input and window queries (the tests run under xvfb-run); answers xdotool's output. */
export const xdotool = (...args) => execFileSync("xdotool", args.map(String), { encoding: "utf8" }).trim();

export function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer().listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

// A loaded machine (other suites running at once) starts the driver, the application and its web
// process many times slower than an idle one: every wait below is a poll with a generous deadline.
const START_MS = 60000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function waitForDriver(base) {
  for (const end = Date.now() + START_MS; Date.now() < end; ) {
    try {
      const r = await fetch(`${base}/status`);
      if (r.ok) return;
    } catch {
      // not listening yet
    }
    await sleep(100);
  }
  throw new Error("WebKitWebDriver did not start");
}

export async function wd(base, method, route, body) {
  const r = await fetch(base + route, {
    method,
    headers: { "Content-Type": "application/json" },
    body: body ? JSON.stringify(body) : undefined,
  });
  const json = await r.json();
  if (!r.ok) throw new Error(`${method} ${route}: ${JSON.stringify(json.value)}`);
  return json.value;
}

/** Polls a synchronous script in session route `s` until it answers a truthy value; null after `ms`. */
export async function untilScript(base, s, script, ms = 30000) {
  for (const end = Date.now() + ms; Date.now() < end; ) {
    const v = await wd(base, "POST", `${s}/execute/sync`, { script, args: [] });
    if (v) return v;
    await sleep(100);
  }
  return null;
}

/** Waits for a script's answer in session `app` (openAppSession) to be truthy; answers it. */
export async function until(app, script, what, args = [], timeout = 30000) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await app.sync(script, args);
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

/** The X window whose title matches, once it is mapped (xdotool --onlyvisible); throws after `ms`. */
export async function untilWindow(pattern, ms = START_MS) {
  for (const end = Date.now() + ms; Date.now() < end; await sleep(100)) {
    const ids = windowsNamed(pattern);
    if (ids.length) return ids[ids.length - 1];
  }
  throw new Error(`no window titled ${pattern}`);
}

// Counts, per type, the input events the page has taken (on the window, capture phase, before any
// handler can stop them). X input reaches the web process on its own time, and WebKit queues
// pointer and key events apart, so a key sent right after a click can overtake it on a loaded
// machine: a test sends its next event only once the page has counted the last one.
const WATCH_INPUT = `if (!globalThis.__E2E_INPUT__) {
    const seen = (globalThis.__E2E_INPUT__ = {});
    for (const t of ["pointerdown", "pointerup", "keydown"]) addEventListener(t, () => { seen[t] = (seen[t] ?? 0) + 1; }, true);
  }
  return { ...globalThis.__E2E_INPUT__ };`;

/**
 * Sends real X input with `send` and waits until the page behind `sync` (a session's synchronous
 * script call) has taken `count` more `type` events. Answers false when they did not come within
 * `ms`: the X server took the input, so the window it went to (or the application) lost it.
 */
export async function inputTaken(sync, type, send, count = 1, ms = 30000) {
  const before = (await sync(WATCH_INPUT))[type] ?? 0;
  send();
  for (const end = Date.now() + ms; Date.now() < end; await sleep(20)) {
    if (((await sync(WATCH_INPUT))[type] ?? 0) >= before + count) return true;
  }
  return false;
}

/**
 * A real click at a root-window point, the pointer moved there first (the pointer over a window
 * gives it the keyboard too where no window manager runs). Waits until the page has taken the
 * press and the release; throws when it has not, naming `what`.
 */
export async function clickTaken(sync, [x, y], what, { button = 1, repeat = 1 } = {}) {
  xdotool("mousemove", "--sync", Math.round(x), Math.round(y));
  const taken = await inputTaken(sync, "pointerup", () => xdotool("click", "--repeat", repeat, "--delay", 80, button), repeat);
  if (!taken) throw new Error(`the page never took the click on ${what}`);
}

/** Real key presses (xdotool names, "ctrl+z" style); waits until the page has taken every key down. */
export async function keysTaken(sync, ...keys) {
  const count = keys.reduce((n, k) => n + k.split("+").length, 0);
  if (!(await inputTaken(sync, "keydown", () => xdotool("key", "--delay", 40, ...keys), count))) throw new Error(`the page never took the keys ${keys.join(" ")}`);
}

/**
 * Starts openbox (its settings under `configHome`) and waits until it manages the screen, so
 * that it manages every window from its first map. Answers the process and its standard error.
 */
export async function startWindowManager(configHome) {
  const wm = spawn("openbox", ["--sm-disable"], { stdio: ["ignore", "ignore", "pipe"], env: { ...process.env, XDG_CONFIG_HOME: configHome } });
  let log = "";
  wm.stderr.on("data", (d) => (log += d));
  for (let i = 0; i < 100; i++) {
    try {
      if (execFileSync("xprop", ["-root", "_NET_SUPPORTING_WM_CHECK"], { encoding: "utf8" }).includes("window id")) break;
    } catch {
      // not up yet
    }
    await sleep(100);
  }
  return { wm, log: () => log };
}

/** X window ids whose title matches, newest last; empty when none. */
export function windowsNamed(pattern) {
  try {
    return xdotool("search", "--onlyvisible", "--name", pattern).split("\n").filter(Boolean);
  } catch {
    return [];
  }
}

/** The X window id of the main window (its tooltips are windows named after the program too). */
export function mainWindowId() {
  return windowsNamed("^Korvanel$").find((id) => xdotool("getwindowname", id) === "Korvanel");
}

/** Position and size of the main window in device pixels. */
export function mainWindowGeometry() {
  return windowGeometry(mainWindowId());
}

/**
 * A new project `name` with the PDF at `pdfPath`, its page shown, every page image request noted
 * (see pageImageZooms). Answers whether the page showed, the page surface's size, the window's
 * inner width and devicePixelRatio (CSS pixels).
 */
export function openNotingPageImages(app, name, pdfPath) {
  return app.script(
    `const s = () => globalThis.__KORVANEL_STORE__.getState();
    globalThis.__E2E_URLS__ = [];
    const fetched = globalThis.fetch;
    globalThis.fetch = (url, init) => (globalThis.__E2E_URLS__.push(String(url)), fetched(url, init));
    s().createProject(arguments[0]);
    await s().uploadPdfs([{ path: arguments[1], name: "plan.pdf" }]);
    const shown = () => { const c = globalThis.__KORVANEL_PAGE_CANVAS__; return c && c.shownPage() === s().currentPageId && !c.isLoading(); };
    for (const end = Date.now() + 60000; Date.now() < end && !shown(); ) await new Promise((r) => setTimeout(r, 50));
    const b = document.querySelector('[data-testid="page-surface"]').getBoundingClientRect();
    return { shown: shown(), width: b.width, height: b.height, inner: innerWidth, dpr: devicePixelRatio };`,
    name,
    pdfPath,
  );
}

/** The zooms of the whole-page images asked for since openNotingPageImages, once the zoom-3 one is. */
export function pageImageZooms(app) {
  return until(app, `const z = (globalThis.__E2E_URLS__ ?? []).filter((u) => u.includes("/rgba/page/")).map((u) => Number(new URL(u).searchParams.get("zoom")));
    return z.includes(3) ? z : null;`, "the zoom-3 page image");
}

/** Sets a view of half a CSS pixel a world unit that puts even world units on whole CSS pixels;
 * answers the client point (CSS pixels) of the world origin. */
export function halfScaleView(app) {
  return app.sync(`const b = document.querySelector('[data-testid="page-surface"]').getBoundingClientRect();
    const view = { scale: 0.5, x: Math.ceil(b.left) - b.left, y: Math.ceil(b.top) - b.top };
    globalThis.__KORVANEL_PAGE_CANVAS__.setView(view);
    return { left: b.left + view.x, top: b.top + view.y };`);
}

/** Position and size of an X window: { X, Y, WIDTH, HEIGHT, ... }. */
export function windowGeometry(id) {
  const text = xdotool("getwindowgeometry", "--shell", id);
  return Object.fromEntries(text.split("\n").map((l) => l.split("=")).map(([k, v]) => [k, Number(v)]));
}

/**
 * Page script (a statement list) that lets the page answer the shell's file dialogs, which no test
 * can drive: a dialog command goes to `globalThis.__E2E_DIALOG__(command, args)` when the script
 * has set it, and its answer other than undefined stands for the user's choice.
 */
export const ANSWER_DIALOGS = throughInvoke(`(c, a, inner) => {
  const answer = c.startsWith("plugin:dialog|") ? globalThis.__E2E_DIALOG__?.(c, JSON.parse(a)) : undefined;
  return answer === undefined ? inner.invoke(c, a) : Promise.resolve(JSON.stringify(answer));
}`);

/** The screen centre [x, y] of the first shown element matching `selector` (whose trimmed text is
 * `text`, when given), once there is one; throws when none comes. */
export function screenPlace(app, selector, text = "") {
  return until(app, `const e = [...document.querySelectorAll(arguments[0])].find((x) => x.getBoundingClientRect().width > 0 && (!arguments[1] || x.textContent.trim() === arguments[1]));
      if (!e) return null;
      const r = e.getBoundingClientRect();
      return [window.screenX + r.left + r.width / 2, window.screenY + r.top + r.height / 2];`, selector, [selector, text]);
}

/**
 * Shows page `pageId` with `scale` (a page scale record) at a quarter of a pixel a world unit, on
 * whole pixels, once it has loaded; answers the screen point [x, y] of a world point (wx, wy).
 */
export async function showPageQuarter(app, pageId, scale) {
  const origin = await app.script(
    `const [pageId, scale] = arguments;
    const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().setCurrentPageId(pageId);
    s().setPageScale(pageId, scale);
    const shown = () => { const c = globalThis.__KORVANEL_PAGE_CANVAS__; return c && c.shownPage() === pageId && !c.isLoading(); };
    for (const end = Date.now() + 60000; Date.now() < end && !shown(); ) await new Promise((r) => setTimeout(r, 50));
    const box = document.querySelector('[data-testid="page-surface"]').getBoundingClientRect();
    const view = { scale: 0.25, x: Math.ceil(box.left) - box.left + 20, y: Math.ceil(box.top) - box.top + 20 };
    globalThis.__KORVANEL_PAGE_CANVAS__.setView(view);
    return { x: window.screenX + box.left + view.x, y: window.screenY + box.top + view.y };`,
    pageId,
    scale,
  );
  return (wx, wy) => [Math.round(origin.x + wx * 0.25), Math.round(origin.y + wy * 0.25)];
}

/** Starts the driver with `env` (the application inherits it); answers { driver, base }. */
export async function startDriver(env) {
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], { stdio: ["ignore", "ignore", "inherit"], env });
  const base = `http://127.0.0.1:${port}`;
  await waitForDriver(base);
  return { driver, base };
}

/**
 * A session on `korvanel --automation`, ready once the main layout is up. `run` executes an
 * async script (its last argument is the callback) and answers what it passed back.
 */
export async function openAppSession(base, binary) {
  const created = await wd(base, "POST", "/session", {
    capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args: ["--automation"] } } },
  });
  const s = `/session/${created.sessionId}`;
  const ready = !!(await untilScript(base, s, "return !!document.querySelector('[data-testid=app-layout]');", START_MS));
  return {
    ready,
    route: s,
    run: (script, args = []) => wd(base, "POST", `${s}/execute/async`, { script, args }),
    /** Runs the body of an async function in the page; answers its value, or { failed } when it throws. */
    script: (body, ...args) =>
      wd(base, "POST", `${s}/execute/async`, {
        script: `const done = arguments[arguments.length - 1]; (async () => { ${body} })().then(done, (e) => done({ failed: String(e) }));`,
        args,
      }),
    sync: (script, args = []) => wd(base, "POST", `${s}/execute/sync`, { script, args }),
    end: () => wd(base, "DELETE", s).catch(() => {}),
  };
}

/** A real-window test named `name`: the script's arguments (`usage` names them; the first is the
 * korvanel binary, and those not in brackets are required), a private folder `work` holding the
 * application's data, the driver and one application session, under openbox when
 * `windowManager`. Runs `body({ args, work, app, check })`, reports its checks and exits; the
 * session, the driver, the window manager and the folder go in any case. */
export async function runWindowTest(name, usage, body, { windowManager = false } = {}) {
  const args = process.argv.slice(2);
  const required = usage.split(" ").filter((a) => !a.startsWith("[")).length;
  if (args.length < required || args.slice(0, required).some((a) => !a)) {
    console.error(`usage: ${path.basename(process.argv[1])} ${usage}`);
    process.exit(2);
  }
  const checks = checklist(`e2e ${name}`);
  const work = mkdtempSync(path.join(os.tmpdir(), `kv-${name.replaceAll(" ", "-")}-`));
  let driver;
  let app;
  let wm;
  await runChecked(checks, async () => {
    if (windowManager) ({ wm } = await startWindowManager(path.join(work, "config")));
    let base;
    ({ driver, base } = await startDriver({ ...process.env, XDG_DATA_HOME: path.join(work, "data") }));
    app = await openAppSession(base, args[0]);
    checks.check("the window shows the layout", app.ready);
    await body({ args, work, app, check: checks.check });
  }, async () => {
    await app?.end();
    driver?.kill("SIGTERM");
    wm?.kill("SIGTERM");
    rmSync(work, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
  });
}
