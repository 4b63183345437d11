// Browser test of the markup layer: builds a small demo page around it, opens it in headless
// Debian Chromium and checks pixels of fills, holes, counts, labels, z order and overlays.
//   node e2e/drawing.e2e.mjs <output folder for the demo build>
import { readFile } from "node:fs/promises";
import http from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { build } from "vite";

const [outDir] = process.argv.slice(2);
if (!outDir) {
  console.error("usage: drawing.e2e.mjs <out dir>");
  process.exit(2);
}
const here = path.dirname(fileURLToPath(import.meta.url));

const checks = [];
function check(name, ok, detail = "") {
  checks.push({ name, ok });
  console.log(`${ok ? "ok  " : "FAIL"} ${name}${ok ? "" : " " + detail}`);
}

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };
function serve(root) {
  const server = http.createServer(async (req, res) => {
    const name = path.normalize(decodeURIComponent(new URL(req.url, "http://x").pathname)).replace(/^(\.\.[/\\])+/, "");
    const file = path.join(root, name === "/" ? "index.html" : name);
    if (!file.startsWith(root)) return res.writeHead(403).end();
    try {
      const body = await readFile(file);
      res.writeHead(200, { "Content-Type": TYPES[path.extname(file)] ?? "application/octet-stream" }).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

const near = (got, want, tolerance = 40) => got.every((v, i) => Math.abs(v - want[i]) <= tolerance);

let server;
let browser;
try {
  const root = path.resolve(outDir);
  await build({ configFile: false, root: path.join(here, "drawing-demo"), base: "./", logLevel: "error", build: { outDir: root, emptyOutDir: true } });
  server = await serve(root);
  browser = await chromium.launch({ executablePath: process.env.KORVANEL_CHROMIUM ?? "/usr/bin/chromium", headless: true });
  const page = await browser.newPage({ viewport: { width: 400, height: 300 } });
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForFunction(() => window.__drawingDemoReady || window.__drawingDemoError, null, { timeout: 20000 });
  const startError = await page.evaluate(() => window.__drawingDemoError ?? null);
  if (startError) throw new Error(startError);

  const r = await page.evaluate(() => {
    const d = window.__drawingDemo;
    const sq = (x, y, s) => [{ x, y }, { x: x + s, y }, { x: x + s, y: y + s }, { x, y: y + s }];
    const out = {};
    // A line added before an area still lies above it: areas sit lower in the markups layer.
    d.draw({ id: "run", type: "linear", pageId: "p", paths: [[{ x: 10, y: 40 }, { x: 150, y: 40 }]], properties: { color: "#ff0000", alpha: 1, lineThickness: 4 } });
    d.draw({
      id: "area",
      type: "area",
      pageId: "p",
      paths: [sq(20, 20, 108), sq(60, 60, 40)],
      properties: { color: "#0000ff", alpha: 1, holeIndices: [1], showLabel: true },
    });
    out.fill = d.pixel(30, 100);
    out.hole = d.pixel(80, 80);
    out.lineOverArea = d.pixel(100, 40);
    out.areaLabel = d.label("area-0");
    out.labelInk = d.darkPixelsIn(35, 27, 70, 47);
    d.draw({ id: "count", type: "count", pageId: "p", paths: [[{ x: 250, y: 60 }, { x: 300, y: 60 }]], properties: { color: "#00ff00", shape: "square", symbolSize: 8 } });
    out.count = [d.pixel(250, 60), d.pixel(300, 60), d.pixel(275, 60)];
    d.draw({ id: "count", type: "count", pageId: "p", paths: [[{ x: 250, y: 60 }]], properties: { color: "#00ff00", shape: "square", symbolSize: 8, hidden: true } });
    out.hiddenCount = d.pixel(250, 60);
    d.draw({ id: "ruler", type: "ruler", pageId: "p", paths: [[{ x: 200, y: 200 }, { x: 362, y: 200 }]], properties: {} });
    out.ruler = d.label("ruler-ruler");
    out.rulerInk = d.darkPixelsIn(260, 190, 305, 210);
    d.retainOnly(["area", "count"]);
    // the run is gone: the area below it shows through
    out.afterRetain = { ruler: d.label("ruler-ruler"), run: d.pixel(100, 40), labels: d.labelCount() };
    d.inProgress([{ x: 200, y: 120 }, { x: 380, y: 120 }], "linear");
    out.inProgress = d.pixel(290, 120);
    d.autoCount([{ pageId: "p", status: "accepted", center: { x: 330, y: 260 }, bbox: { x: 320, y: 250, width: 20, height: 20 } }]);
    out.autoCount = d.pixel(330, 260);
    d.autoCount([]);
    out.autoCountGone = d.pixel(330, 260);
    d.draw({ id: "area", type: "area", pageId: "p", paths: [sq(20, 20, 108)], properties: { color: "#0000ff", alpha: 1, hidden: true } });
    out.hiddenArea = { label: d.label("area-0"), fill: d.pixel(30, 100) };
    out.helloWidth = d.measure("Hello", 100);
    return out;
  });
  check("area fill drawn in its colour", near(r.fill, [0, 0, 255]), JSON.stringify(r.fill));
  check("hole cut out of the area", near(r.hole, [255, 255, 255]), JSON.stringify(r.hole));
  check("a line stays above an area added after it", near(r.lineOverArea, [255, 0, 0]), JSON.stringify(r.lineOverArea));
  check("area label text", r.areaLabel?.text === "A = 4 sq ft" && r.areaLabel.visible, JSON.stringify(r.areaLabel));
  check("area label drawn beside the hole", r.labelInk > 20, `dark pixels ${r.labelInk}`);
  check(
    "count symbols at both points, nothing between",
    near(r.count[0], [0, 255, 0]) && near(r.count[1], [0, 255, 0]) && near(r.count[2], [255, 255, 255]),
    JSON.stringify(r.count),
  );
  check("hidden count leaves no symbol", near(r.hiddenCount, [255, 255, 255]), JSON.stringify(r.hiddenCount));
  check("ruler badge text", r.ruler?.text === `3' 0"`, JSON.stringify(r.ruler));
  check("ruler text drawn", r.rulerInk > 10, `dark pixels ${r.rulerInk}`);
  check(
    "markups that left the page lose graphics and labels",
    r.afterRetain.ruler === null && near(r.afterRetain.run, [0, 0, 255]) && r.afterRetain.labels === 1,
    JSON.stringify(r.afterRetain),
  );
  check("shape in progress drawn in the tool colour", near(r.inProgress, [239, 68, 68], 60), JSON.stringify(r.inProgress));
  check("auto-count overlay drawn on the stage", r.autoCount[1] > 150 && r.autoCount[0] < 100, JSON.stringify(r.autoCount));
  check("auto-count overlay removed without candidates", near(r.autoCountGone, [255, 255, 255]), JSON.stringify(r.autoCountGone));
  // Arial's advances for H, e, l, l, o at 100 px: 72.2 + 55.6 + 22.2 + 22.2 + 55.6
  check("labels use a face with Arial's metrics", Math.abs(r.helloWidth - 227.8) < 1.5, `width ${r.helloWidth}`);
  check("a hidden area takes its label with it", r.hiddenArea.label?.visible === false && near(r.hiddenArea.fill, [255, 255, 255]), JSON.stringify(r.hiddenArea));
  check("no page errors", errors.length === 0, errors.join(" | "));
} catch (e) {
  check("run", false, e?.stack ?? String(e));
} finally {
  await browser?.close().catch(() => {});
  server?.close();
}
const failed = checks.filter((c) => !c.ok).length;
console.log(`e2e drawing: ${checks.length - failed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
