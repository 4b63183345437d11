// Real-window end-to-end test: WebKitWebDriver drives `korvanel --automation` (run it under
// xvfb-run). The page loads from the embedded assets, an invoke round-trips through the real
// channel, the korvanel scheme answers RGBA bodies, scopes hold, and the window is not blank.
//   node e2e/shell.e2e.mjs <korvanel> <fixture folder>
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { openAppSession, startDriver, wd } from "./webdriver.mjs";

const [binary, fixtureDir] = process.argv.slice(2);
if (!binary || !fixtureDir) {
  console.error("usage: shell.e2e.mjs <korvanel> <fixtures>");
  process.exit(2);
}

const checks = [];
function check(name, ok, detail = "") {
  checks.push({ name, ok });
  console.log(`${ok ? "ok  " : "FAIL"} ${name}${ok ? "" : " " + detail}`);
}

// Distinct pixel values in a PNG screenshot (a blank window has one).
function distinctPixels(png) {
  let off = 8;
  let width = 0, height = 0, channels = 4;
  const idat = [];
  while (off < png.length) {
    const len = png.readUInt32BE(off);
    const type = png.toString("latin1", off + 4, off + 8);
    const data = png.subarray(off + 8, off + 8 + len);
    if (type === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      channels = { 2: 3, 6: 4, 0: 1, 4: 2 }[data[9]] ?? 4;
    } else if (type === "IDAT") idat.push(data);
    off += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const prev = Buffer.alloc(stride), cur = Buffer.alloc(stride);
  const seen = new Set();
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? cur[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      cur[i] = v & 255;
    }
    for (let x = 0; x < width; x += 4) seen.add(cur.readUIntBE(x * channels, Math.min(channels, 3)));
    cur.copy(prev);
  }
  return { width, height, distinct: seen.size };
}

const dataHome = mkdtempSync(path.join(os.tmpdir(), "kv-shell-e2e-"));
let driver;
let base;
let session;
try {
  ({ driver, base } = await startDriver({ ...process.env, XDG_DATA_HOME: dataHome }));
  const started = Date.now();
  session = await openAppSession(base, binary);
  const s = session.route;
  const ready = session.ready;
  console.log(`e2e shell: session to first frame ${Date.now() - started} ms`);
  const title = await wd(base, "POST", `${s}/execute/async`, {
    script: `const done = arguments[arguments.length - 1];
      const { app } = globalThis.__KORVANEL_SHELL__;
      Promise.all([app.getName(), app.getVersion()]).then(([n, v]) => done(n + " " + v), (e) => done(String(e)));`,
    args: [],
  });
  check("page from the embedded assets shows the layout; the native side gives name and version", ready && title === "Korvanel 0.1.16", `${ready} ${title}`);
  const url = await wd(base, "GET", `${s}/url`);
  check("page served from app://localhost", url.startsWith("app://localhost/"), url);

  const result = await wd(base, "POST", `${s}/execute/async`, {
    script: `const done = arguments[arguments.length - 1];
      (async () => {
        const shell = globalThis.__KORVANEL_SHELL__;
        const out = {};
        out.pages = await shell.invoke("open_file", { id: "w1", path: arguments[0] });
        const res = await fetch("korvanel://localhost/rgba/page/w1/0.png?zoom=1");
        const bytes = new Uint8Array(await res.arrayBuffer());
        out.status = res.status;
        out.magic = String.fromCharCode(...bytes.subarray(0, 4));
        out.length = bytes.length;
        out.missing = (await fetch("korvanel://localhost/rgba/page/nope/0.png")).status;
        out.refused = await shell.fs.readTextFile("/etc/passwd").then(() => "read", (e) => e);
        out.order = await shell.invoke("get_page_dimensions", { id: "w1", pageIdx: 0 });
        out.error = await shell.invoke("open_file", { id: "x", path: "/nonexistent.pdf" }).then(() => "opened", (e) => e);
        const got = new Promise((r) => shell.listen("shell-e2e", (e) => r(e.payload)));
        await shell.emit("shell-e2e", { b: 1, a: 2 });
        out.event = await Promise.race([got, new Promise((r) => setTimeout(() => r("timeout"), 5000))]);
        out.asset404 = (await fetch("app://localhost/assets/none.js")).status;
        // The page view's chunk, named in the first screen's script, as the scheme serves it.
        const html = await (await fetch("app://localhost/index.html")).text();
        const main = html.match(/main-[A-Za-z0-9_-]+[.]js/)?.[0];
        const chunk = main && (await (await fetch("app://localhost/assets/" + main)).text()).match(/PageView-[A-Za-z0-9_-]+[.]js/)?.[0];
        const served = chunk && (await fetch("app://localhost/assets/" + chunk));
        out.chunk = served ? { name: chunk, status: served.status, type: served.headers.get("content-type") } : null;
        return out;
      })().then(done, (e) => done({ failed: String(e) }));`,
    args: [`${fixtureDir}/letter.pdf`],
  });
  check("invoke round-trips through the message handler", result.pages === 5, JSON.stringify(result));
  check("korvanel://localhost/rgba/page answers 200 with MPXR", result.status === 200 && result.magic === "MPXR" && result.length === 16 + 612 * 4 * 792, JSON.stringify(result));
  check("unknown document answers 404", result.missing === 404, String(result.missing));
  check("file-system read outside the scopes refused", result.refused === "forbidden path: /etc/passwd", result.refused);
  check("answers keep their JSON", JSON.stringify(result.order) === "[0.0,0.0,612.0,792.0]" || JSON.stringify(result.order) === "[0,0,612,792]", JSON.stringify(result.order));
  check("command errors arrive as text", typeof result.error === "string" && result.error.includes("nonexistent.pdf"), result.error);
  check("events reach the page in key order", JSON.stringify(result.event) === '{"b":1,"a":2}', JSON.stringify(result.event));
  check("unknown asset is 404", result.asset404 === 404, String(result.asset404));
  check("the page view's chunk is served as a JavaScript module", result.chunk?.status === 200 && /^(text|application)\/javascript/.test(result.chunk.type ?? ""), JSON.stringify(result.chunk));

  const win = await wd(base, "POST", `${s}/execute/async`, {
    script: `const done = arguments[arguments.length - 1];
      (async () => {
        const w = globalThis.__KORVANEL_SHELL__.windows;
        const label = "viewer-" + crypto.randomUUID();
        const settle = (p) => p.then(() => "ok", (e) => e);
        const made = await settle(w.createWindow(label, { url: "/?mode=viewer&projectId=p&pageId=a:b", title: "Page Viewer", width: 1000, height: 800 }));
        const twice = await settle(w.createWindow(label, { url: "/" }));
        const remote = await settle(w.createWindow("viewer-x", { url: "https://example.invalid/" }));
        const badLabel = await settle(w.createWindow("../x", { url: "/" }));
        const all = await w.allWindows();
        return { label, made, twice, remote, badLabel, all };
      })().then(done, (e) => done({ failed: String(e) }));`,
    args: [],
  });
  check("a viewer window opens on the app's own page", win.made === "ok" && win.all.includes(win.label) && win.all.includes("main"), JSON.stringify(win));
  check("a second window of the same label is refused", typeof win.twice === "string" && win.twice.includes("already exists"), win.twice);
  check("a window on another origin is refused", win.remote === "window URL not allowed: https://example.invalid/", win.remote);
  check("a malformed label is refused", win.badLabel === "invalid window label: ../x", win.badLabel);

  const nav = await wd(base, "POST", `${s}/execute/async`, {
    script: `const done = arguments[arguments.length - 1];
      location.href = "https://example.invalid/";
      setTimeout(() => done(location.href), 500);`,
    args: [],
  });
  check("navigation away from the app is refused", nav.startsWith("app://localhost/"), nav);

  // The estimator's road in the real window: a project, the fixture PDF, a preset scale, and a
  // 10' x 10' area drawn with pointer events on the page; the takeoff shows 100 square feet.
  const road = await wd(base, "POST", `${s}/execute/async`, {
    script: `const done = arguments[arguments.length - 1];
      (async () => {
        const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
        const s = () => globalThis.__KORVANEL_STORE__.getState();
        s().createProject("Window Road");
        const added = await s().uploadPdfs([{ path: arguments[0], name: "letter.pdf" }]);
        const shown = () => {
          const c = globalThis.__KORVANEL_PAGE_CANVAS__;
          return c && c.shownPage() === globalThis.__KORVANEL_STORE__.getState().currentPageId && !c.isLoading();
        };
        for (const end = Date.now() + 60000; Date.now() < end && !shown(); ) await sleep(50);
        await sleep(200);
        s().setPageScale(s().currentPageId, { id: "arch-1-4", name: "quarter inch", category: "architectural", pixelsPerFoot: 54, displayUnit: "ft" });
        s().setActiveTool("area");
        const surface = document.querySelector('[data-testid="page-surface"]');
        const box = surface.getBoundingClientRect();
        // WebKit's pointer events carry whole pixels: a view that puts even world units on whole
        // pixels keeps the drawn square exact.
        const view = { scale: 0.5, x: Math.ceil(box.left) - box.left, y: Math.ceil(box.top) - box.top };
        globalThis.__KORVANEL_PAGE_CANVAS__.setView(view);
        await sleep(100);
        for (const [wx, wy] of [[100, 100], [640, 100], [640, 640], [100, 640]]) {
          const at = { clientX: box.left + wx * view.scale + view.x, clientY: box.top + wy * view.scale + view.y, button: 0, pointerId: 1, bubbles: true };
          for (const type of ["pointermove", "pointerdown", "pointerup"]) surface.dispatchEvent(new PointerEvent(type, at));
        }
        window.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
        // The table shows the area once the store's change has rendered: on a loaded machine, late.
        const areaRows = () => [...document.querySelectorAll('[data-testid="takeoff-table"] tbody tr')].map((r) => r.textContent);
        for (const end = Date.now() + 30000; Date.now() < end && !areaRows().some((t) => t.includes("ft²")); ) await sleep(50);
        const rows = areaRows();
        return { added: added.ok, shown: shown(), rows };
      })().then(done, (e) => done({ failed: String(e) }));`,
    args: [`${fixtureDir}/letter.pdf`],
  });
  const squareFeet = Number.parseFloat((road.rows?.find((t) => t.includes("ft²")) ?? "").replace(/^[^\d]*/, ""));
  check("real window: a drawn 10' x 10' area shows 100 square feet within 0.5%", road.added && road.shown && Math.abs(squareFeet - 100) / 100 < 0.005, JSON.stringify(road));

  // Pricing in the real window: the embedded library's drywall template on the area tool, then a
  // 10' x 20' area; 200 x 1.12 / 32 = 7 sheets at $1.25 = $8.75 (worked out in e2e/pricing.e2e.mjs).
  const priced = await wd(base, "POST", `${s}/execute/async`, {
    script: `const done = arguments[arguments.length - 1];
      (async () => {
        const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
        const s = () => globalThis.__KORVANEL_STORE__.getState();
        await s().loadTemplates();
        const drywall = s().templates.find((t) => t.id === "tpl-area-drywall-001");
        if (!drywall) return { missing: s().templates.map((t) => t.id) };
        s().applyTemplateToTool(drywall);
        s().setSidebarView("properties");
        await sleep(200);
        const surface = document.querySelector('[data-testid="page-surface"]');
        const box = surface.getBoundingClientRect();
        const view = { scale: 0.25, x: Math.ceil(box.left) - box.left, y: Math.ceil(box.top) - box.top };
        globalThis.__KORVANEL_PAGE_CANVAS__.setView(view);
        await sleep(100);
        for (const [wx, wy] of [[800, 100], [1340, 100], [1340, 1180], [800, 1180]]) {
          const at = { clientX: box.left + wx * view.scale + view.x, clientY: box.top + wy * view.scale + view.y, button: 0, pointerId: 1, bubbles: true };
          for (const type of ["pointermove", "pointerdown", "pointerup"]) surface.dispatchEvent(new PointerEvent(type, at));
        }
        window.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
        const cellRows = () => [...document.querySelectorAll('[data-testid="takeoff-table"] tbody tr')].map((r) => [...r.querySelectorAll("td")].map((td) => td.textContent.trim()));
        const previewText = () => document.querySelector('[data-testid="properties-panel"] [data-testid="formula-preview"]')?.textContent;
        for (const end = Date.now() + 30000; Date.now() < end && !(cellRows().some((cells) => cells.includes("Drywall Coverage")) && previewText()); ) await sleep(50);
        const rows = cellRows();
        const preview = previewText();
        return { row: rows.find((cells) => cells.includes("Drywall Coverage")), preview };
      })().then(done, (e) => done({ failed: String(e) }));`,
    args: [],
  });
  const pricedRow = priced.row ?? [];
  check(
    "real window: the drywall template on a 10' x 20' area gives 7.00 ft², $1.25, $8.75",
    pricedRow.includes("7.00 ft²") && pricedRow.includes("$1.25") && pricedRow.includes("$8.75") && priced.preview?.trim() === "✓ 7.00 ft²",
    JSON.stringify(priced),
  );

  const shot = Buffer.from(await wd(base, "GET", `${s}/screenshot`), "base64");
  if (process.env.KORVANEL_SCREENSHOT) writeFileSync(process.env.KORVANEL_SCREENSHOT, shot);
  const px = distinctPixels(shot);
  check("window screenshot is not blank", px.width > 0 && px.distinct > 4, JSON.stringify(px));
} catch (e) {
  check("run", false, e?.stack ?? String(e));
} finally {
  await session?.end();
  driver?.kill("SIGTERM");
  rmSync(dataHome, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
}
const failed = checks.filter((c) => !c.ok).length;
console.log(`e2e shell: ${checks.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
