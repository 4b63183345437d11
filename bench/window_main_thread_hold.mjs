// The real window (korvanel under Xvfb, driven by WebKitWebDriver): how long page images hold the
// application's main thread, where the `korvanel` scheme handler answers. A probe in the page
// sends a command answered at once on that thread (has_ocr_support), one after another; its
// longest round trip is the longest the thread was held. Measured while a 30 x 20 in sheet not
// prefetched is opened (its first image, then its zoom-3 image of 112 MB), for the sheet turned
// to right after it (and its time to first pixels), and while the thumbnails of a set of 120
// dense 36 x 24 in sheets are scrolled end to end.
//   xvfb-run -a -s "-screen 0 1600x1000x24" node bench/window_main_thread_hold.mjs <korvanel> <fixture folder>
import path from "node:path";
import { wd } from "../frontend/e2e/webdriver.mjs";
import { runWindowBench } from "./windowSession.mjs";

const [binary, fixtureDir] = process.argv.slice(2);

// Runs in the page: the probe, kept on globalThis between calls.
const PROBE = `
  globalThis.__holdProbe ??= {
    running: false, longest: 0, count: 0,
    start() {
      this.running = true; this.longest = 0; this.count = 0;
      const shell = globalThis.__KORVANEL_SHELL__;
      (async () => {
        while (this.running) {
          const t0 = performance.now();
          await shell.invoke("has_ocr_support");
          this.longest = Math.max(this.longest, performance.now() - t0);
          this.count++;
          await new Promise((r) => setTimeout(r, 4));
        }
      })();
    },
    stop() { this.running = false; return { longest: this.longest, count: this.count }; },
  };`;

await runWindowBench(binary, "real window main thread hold", async ({ base, s }) => {
  const run = (body, ...args) =>
    wd(base, "POST", `${s}/execute/async`, {
      script: `const done = arguments[arguments.length - 1]; ${PROBE}
        const st = () => globalThis.__KORVANEL_STORE__.getState();
        const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
        const shown = () => { const c = globalThis.__KORVANEL_PAGE_CANVAS__; return c && c.shownPage() === st().currentPageId && !c.isLoading(); };
        const until = async (f, ms = 60000) => { const t0 = performance.now(); while (!f() && performance.now() - t0 < ms) await new Promise(requestAnimationFrame); return f(); };
        (async () => { ${body} })().then(done, (e) => done({ failed: String(e) }));`,
      args,
    });

  const opened = await run(
    `st().createProject("Hold bench");
     const added = await st().uploadPdfs([{ path: arguments[0], name: "plan_set_30x20.pdf" }]);
     await until(shown);
     await sleep(4000);
     return { ok: added.ok && shown(), pdf: st().currentProject.pdfs[0].id };`,
    path.join(fixtureDir, "plan_set_30x20.pdf"),
  );
  if (!opened.ok) throw new Error(`the plan set did not open: ${JSON.stringify(opened)}`);

  // Turns to sheet `to` (after showing sheet `from` first, when given) and times its first pixels,
  // probing the main thread from the turn until its zoom-3 image has long arrived.
  const turn = (to, from = null) =>
    run(
      `if (arguments[2] !== null) {
         st().setCurrentPageId(arguments[0] + ":" + arguments[2]);
         await until(shown);
       }
       globalThis.__holdProbe.start();
       const t0 = performance.now();
       st().setCurrentPageId(arguments[0] + ":" + arguments[1]);
       await until(shown);
       const first = performance.now() - t0;
       await sleep(6000);
       return { first, ...globalThis.__holdProbe.stop() };`,
      opened.pdf,
      to,
      from,
    );
  // A sheet far from the one shown (not prefetched): its first image, then its zoom-3 image.
  const large = await turn(12);
  await run(`await sleep(3000); return null;`);
  // The sheet right after another, turned to as soon as that one shows (its zoom-3 image is then
  // on its way).
  const next = await turn(19, 18);

  // The thumbnails of 120 dense sheets, scrolled end to end.
  const thumbs = await run(
    `const added = await st().uploadPdfs([{ path: arguments[0], name: "plan_set_36x24.pdf" }]);
     await until(shown);
     await sleep(3000);
     const pdf = st().currentProject.pdfs[1].id;
     const warm = [];
     for (const i of [100, 101, 102]) {
       const t = performance.now();
       // A build without the command answers at once: "-" then.
       const ok = await globalThis.__KORVANEL_SHELL__.invoke("prefetch_thumbnails", { id: pdf, pages: [i], zoom: 0.15 }).then(() => true, () => false);
       if (!ok) { warm.push("-"); continue; }
       warm.push(Math.round(performance.now() - t));
     }
     st().setPageViewMode("thumbnail");
     st().setSidebarView("pages");
     await sleep(1000);
     const list = document.querySelector(".kv-sidebar-content");
     globalThis.__holdProbe.start();
     const t0 = performance.now();
     for (let y = 0; list && y < list.scrollHeight; y += 300) {
       list.scrollTop = y;
       await sleep(100);
     }
     await sleep(4000);
     const images = [...document.querySelectorAll(".kv-thumb-frame img")];
     const asked = images.length;
     const loaded = images.filter((i) => i.complete && i.naturalWidth > 0).length;
     return { ms: performance.now() - t0, asked, loaded, warm, ...globalThis.__holdProbe.stop() };`,
    path.join(fixtureDir, "plan_set_36x24.pdf"),
  );

  console.log(`real window, main thread's longest hold (round trip of a command answered at once on it):`);
  console.log(`  30 x 20 in sheet not prefetched: first pixels ${large.first?.toFixed(0)} ms, longest hold ${large.longest?.toFixed(0)} ms (${large.count} probes)`);
  console.log(`  sheet turned to right after another: first pixels ${next.first?.toFixed(0)} ms, longest hold ${next.longest?.toFixed(0)} ms`);
  console.log(`  thumbnails of 120 dense sheets scrolled: longest hold ${thumbs.longest?.toFixed(0)} ms over ${thumbs.ms?.toFixed(0)} ms, ${thumbs.asked} images asked for, ${thumbs.loaded} loaded (lazily: those still in view) (one warmed alone: ${thumbs.warm?.join(", ")} ms)`);
  if (large.failed || next.failed || thumbs.failed) throw new Error(JSON.stringify({ large, next, thumbs }));
});
