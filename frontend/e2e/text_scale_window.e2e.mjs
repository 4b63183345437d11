// The real window at twice the scale with the desktop's text scale at 1.5 (GDK_SCALE=2
// GDK_DPI_SCALE=1.5 under xvfb-run, 2800 x 1800), which zooms the whole page: the page canvas
// draws at the screen's device pixels (three a CSS pixel, where devicePixelRatio says two), the
// first page image has the fitted page's device pixels, and real clicks count where they land.
//   GDK_SCALE=2 GDK_DPI_SCALE=1.5 node e2e/text_scale_window.e2e.mjs <korvanel> <fixture folder>
import path from "node:path";
import { clickTaken, halfScaleView, keysTaken, mainWindowGeometry, openNotingPageImages, pageImageZooms, runWindowTest, until, xdotool } from "./webdriver.mjs";

const QUARTER_INCH = { id: "arch-1-4", name: "quarter inch", category: "architectural", pixelsPerFoot: 54, displayUnit: "ft" };

await runWindowTest("text scale window", "<korvanel> <fixtures>", async ({ args: [, fixtureDir], app, check }) => {
  const opened = await openNotingPageImages(app, "Text Scale", path.join(fixtureDir, "letter.pdf"));
  await app.script(`const s = globalThis.__KORVANEL_STORE__.getState(); s.setPageScale(s.currentPageId, arguments[0]); return true;`, QUARTER_INCH);
  const win = mainWindowGeometry();
  const devicePerCss = win.WIDTH / opened.inner;
  check("the text scale zooms the page: three device pixels a CSS pixel, devicePixelRatio two", opened.shown && opened.dpr === 2 && Math.abs(devicePerCss - 3) < 0.01, JSON.stringify({ opened, win }));

  const canvas = await app.sync(`const c = document.querySelector('[data-testid="page-surface"] canvas'); const b = c.getBoundingClientRect(); return { backing: [c.width, c.height], css: [b.width, b.height] };`);
  check("the canvas draws at the screen's device pixels", Math.abs(canvas.backing[0] - canvas.css[0] * 3) <= 1 && Math.abs(canvas.backing[1] - canvas.css[1] * 3) <= 1, JSON.stringify(canvas));
  const zooms = await pageImageZooms(app);
  // The surface may have settled a pixel since the page was fitted.
  const deviceFit = Math.min(Math.min(opened.width / 612, opened.height / 792) * 0.9 * 3, 3);
  check("the first page image has the fitted page's device pixels", Math.abs(zooms[0] - deviceFit) / deviceFit < 0.02, JSON.stringify({ zooms, deviceFit }));

  // Two counts clicked with real input, at a view of half a CSS pixel a world unit.
  const place = await halfScaleView(app);
  const at = (wx, wy) => [Math.round(win.X + (place.left + wx * 0.5) * devicePerCss), Math.round(win.Y + (place.top + wy * 0.5) * devicePerCss)];
  xdotool("mousemove", "--sync", ...at(300, 300));
  await keysTaken(app.sync, "4");
  for (const [x, y] of [[200, 200], [500, 260]]) await clickTaken(app.sync, at(x, y), `the count at ${x},${y}`);
  const points = await until(app, `const s = globalThis.__KORVANEL_STORE__.getState(); const c = (s.currentProject.markups[s.currentPageId] ?? []).find((m) => m.type === "count");
    return c?.paths[0]?.length === 2 ? c.paths[0] : null;`, "the two counts", [], 10000).catch(() => null);
  // The web view takes pointer positions in whole pixels before its zoom: within a CSS pixel.
  const near = (p, [x, y]) => Math.abs(p.x - x) <= 2 && Math.abs(p.y - y) <= 2;
  check("real clicks count where they land, within a CSS pixel", points !== null && near(points[0], [200, 200]) && near(points[1], [500, 260]), JSON.stringify(points));
});
