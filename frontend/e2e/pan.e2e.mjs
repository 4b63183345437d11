// Browser test of drawing markups while the view moves: headless Chromium against the dev host.
// While the view pans or zooms the markups and labels come from a texture of themselves; a frame
// drawn so must show them where the still view then draws them.
//   node e2e/pan.e2e.mjs <korvanel-devhost> <built front end> <fixture folder> <output folder>
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { checklist, launchChromium, runChecked, startDevhost } from "./devhostRun.mjs";

const [devhostBin, distDir, fixtureDir, outDir] = process.argv.slice(2);
const checks = checklist("e2e pan");
mkdirSync(outDir, { recursive: true });
const tmpDir = mkdtempSync(path.join(os.tmpdir(), "kv-pancheck-"));
const host = await startDevhost(devhostBin, distDir, { XDG_DATA_HOME: path.join(tmpDir, "data") }, true);
const browser = await launchChromium();
await runChecked(checks, async () => {
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  await page.goto(host.url);
  await page.waitForSelector('[data-testid="app-layout"]', { timeout: 20000 });
  await page.evaluate(async (p) => {
    const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().createProject("Pan Check");
    await s().uploadPdfs([{ path: p, name: "letter.pdf" }]);
  }, path.join(fixtureDir, "letter.pdf"));
  await page.waitForFunction(() => { const c = globalThis.__KORVANEL_PAGE_CANVAS__; return c && c.shownPage() === globalThis.__KORVANEL_STORE__.getState().currentPageId && !c.isLoading(); });
  await page.evaluate(() => {
    const s = () => globalThis.__KORVANEL_STORE__.getState();
    const pageId = s().currentPageId;
    for (let i = 0; i < 60; i++) {
      const x = 100 + (i % 10) * 160, y = 100 + Math.floor(i / 10) * 300;
      const type = ["area", "linear", "count"][i % 3];
      const paths = type === "area" ? [[{ x, y }, { x: x + 120, y }, { x: x + 120, y: y + 200 }, { x, y: y + 200 }]] : type === "linear" ? [[{ x, y }, { x: x + 120, y: y + 200 }]] : [[{ x: x + 60, y: y + 100 }]];
      s().addMarkup({ id: crypto.randomUUID(), type, pageId, paths, properties: { ...structuredClone(s().toolDefaults[type]), color: "#ff0000" } });
    }
  });
  await page.waitForTimeout(800);
  const red = async (name) => {
    const png = await page.screenshot({ path: path.join(outDir, `pan-${name}.png`) });
    return page.evaluate(async (b64) => {
      const bm = await createImageBitmap(new Blob([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], { type: "image/png" }));
      const c = new OffscreenCanvas(bm.width, bm.height); const g = c.getContext("2d"); g.drawImage(bm, 0, 0);
      const d = g.getImageData(0, 0, bm.width, bm.height).data; const pts = [];
      let n = 0, sx = 0, sy = 0;
      for (let i = 0; i < d.length; i += 4) if (d[i] > 200 && d[i + 1] < 80 && d[i + 2] < 80) { n++; const p = i / 4; sx += p % bm.width; sy += Math.floor(p / bm.width); }
      return { n, cx: sx / n, cy: sy / n };
    }, png.toString("base64"));
  };
  // Red ink: its amount and its centre on screen.
  const still = await red("still");
  // Answers how many moves after the first found the layers still on the texture the first made:
  // anything that drops it on a plain move redraws every markup each frame.
  const step = (scale) =>
    page.evaluate(async (scale) => {
      const c = globalThis.__KORVANEL_PAGE_CANVAS__;
      const v = c.getView();
      let kept = 0;
      for (let k = 1; k <= 10; k++) {
        c.setView(scale ? { scale: v.scale * (1 + k * 0.01), x: v.x, y: v.y } : { scale: v.scale, x: v.x + k * 4, y: v.y + k * 3 });
        if (k > 1 && c.isPanCached()) kept++;
        await new Promise(requestAnimationFrame);
      }
      return kept;
    }, scale);
  const pannedOnTexture = await step(false);
  checks.check("each move of a pan keeps the markups' texture", pannedOnTexture === 9, `${pannedOnTexture} of 9 moves`);
  const panned = await red("panned-moving");
  await page.waitForTimeout(400);
  const rest = await red("panned-still");
  const near = (a, b, px, share) => Math.abs(a.cx - b.cx) < px && Math.abs(a.cy - b.cy) < px && Math.abs(a.n - b.n) < b.n * share;
  checks.check("a still page shows the markups", still.n > 10000, JSON.stringify(still));
  checks.check("the view pans by 40 x 30 px", Math.abs(rest.cx - still.cx - 40) < 2 && Math.abs(rest.cy - still.cy - 30) < 2, JSON.stringify({ still, rest }));
  checks.check("while panning the markups show where the still view draws them", near(panned, rest, 2, 0.1), JSON.stringify({ panned, rest }));
  const zoomedOnTexture = await step(true);
  checks.check("each step of a zoom keeps the markups' texture", zoomedOnTexture === 9, `${zoomedOnTexture} of 9 steps`);
  const zoomed = await red("zoomed-moving");
  await page.waitForTimeout(400);
  const zoomRest = await red("zoomed-still");
  checks.check("while zooming they show scaled where the settled view draws them", near(zoomed, zoomRest, 4, 0.15), JSON.stringify({ zoomed, zoomRest }));
}, async () => {
  await browser.close().catch(() => {});
  host.child.kill("SIGTERM");
  rmSync(tmpDir, { recursive: true, force: true });
});
