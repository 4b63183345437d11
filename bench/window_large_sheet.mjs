// The real window (korvanel under Xvfb, driven by WebKitWebDriver): from adding a PDF to its
// first page on screen, for a letter page and for the largest sheet a PDF allows (14,400 x
// 10,187 points), with the memory of the window's processes (the application and WebKit's) at
// rest before and at its peak while the sheet loads, is fitted, then zoomed in and panned.
//   xvfb-run node bench/window_large_sheet.mjs <korvanel> <fixture folder>
import { readFileSync, readdirSync } from "node:fs";
import path from "node:path";
import { wd } from "../frontend/e2e/webdriver.mjs";
import { emptyWebglFrameSource, medianFloor } from "./webglFloor.mjs";
import { runWindowBench } from "./windowSession.mjs";

const [binary, fixtureDir] = process.argv.slice(2);

/** Proportional resident memory in MiB of every process below this one. */
function descendantsPssMb() {
  const parent = new Map();
  for (const pid of readdirSync("/proc").filter((d) => /^\d+$/.test(d))) {
    try {
      parent.set(pid, readFileSync(`/proc/${pid}/status`, "utf8").match(/^PPid:\s+(\d+)/m)?.[1]);
    } catch {
      // gone meanwhile
    }
  }
  let kb = 0;
  for (const pid of parent.keys()) {
    let mine = false;
    for (let p = parent.get(pid); p && !mine; p = parent.get(p)) mine = p === String(process.pid);
    if (!mine) continue;
    try {
      kb += Number(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8").match(/^Pss:\s+(\d+)/m)?.[1] ?? 0);
    } catch {
      // gone meanwhile
    }
  }
  return kb / 1024;
}

await runWindowBench(binary, "real window large sheet", async ({ base, s }) => {
  const open = (file, name, views) =>
    wd(base, "POST", `${s}/execute/async`, {
      script: `const done = arguments[arguments.length - 1];
        (async () => {
          const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
          const st = () => globalThis.__KORVANEL_STORE__.getState();
          st().createProject("Window Bench " + arguments[1]);
          const started = performance.now();
          const added = await st().uploadPdfs([{ path: arguments[0], name: arguments[1] }]);
          const shown = () => {
            const c = globalThis.__KORVANEL_PAGE_CANVAS__;
            return c && c.shownPage() === st().currentPageId;
          };
          while (!shown() && performance.now() - started < 60000) await new Promise(requestAnimationFrame);
          const ms = performance.now() - started;
          for (const v of arguments[2]) {
            globalThis.__KORVANEL_PAGE_CANVAS__.setView(v);
            await sleep(1500);
          }
          return { ok: added.ok && shown(), ms };
        })().then(done, (e) => done({ failed: String(e) }));`,
      args: [file, name, views],
    });
  const floor = await medianFloor(() =>
    wd(base, "POST", `${s}/execute/async`, {
      script: `const done = arguments[arguments.length - 1]; (${emptyWebglFrameSource})().then(done, (e) => done(-1));`,
      args: [],
    }),
  );
  const letter = await open(path.join(fixtureDir, "letter.pdf"), "letter.pdf", []);
  await new Promise((r) => setTimeout(r, 1500));
  const before = descendantsPssMb();
  let peak = before;
  const timer = setInterval(() => (peak = Math.max(peak, descendantsPssMb())), 100);
  // Fitted, then at scale 1 over the middle of the sheet, then panned across it.
  const views = [{ scale: 1, x: -20000, y: -15000 }, { scale: 1, x: -26000, y: -15000 }, { scale: 0.3, x: -5000, y: -3000 }];
  const huge = await open(path.join(fixtureDir, "huge_sheet.pdf"), "huge_sheet.pdf", views);
  clearInterval(timer);
  peak = Math.max(peak, descendantsPssMb());
  if (!letter.ok || !huge.ok) throw new Error(`a page did not show: ${JSON.stringify({ letter, huge })}`);
  console.log(
    `real window: letter page first pixels ${letter.ms.toFixed(0)} ms; 14,400 x 10,187 pt sheet ${huge.ms.toFixed(0)} ms (${(huge.ms / letter.ms).toFixed(2)}x, goal <= 3x)`,
  );
  console.log(`  empty WebGL floor in the window (a new canvas cleared, to the next frame): ${floor.toFixed(0)} ms`);
  console.log(`  memory of the window's processes: ${before.toFixed(0)} MB before the sheet, peak ${peak.toFixed(0)} MB while it loads, zooms and pans (goal < 1 GB)`);
});
