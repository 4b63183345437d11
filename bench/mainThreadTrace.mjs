// Chromium's performance trace of a page, read for what blocks its main thread between two user
// timing marks: the longest task, and how much of it was the frame's commit waiting for the GPU
// process (in software WebGL that is the drawing itself, not the page's own work).

const CATEGORIES = ["toplevel", "devtools.timeline", "blink.user_timing", "gpu", "cc"].join(",");

/** Starts tracing the page; `stop()` answers the trace's events. */
export async function startTrace(page) {
  const cdp = await page.context().newCDPSession(page);
  const events = [];
  cdp.on("Tracing.dataCollected", (d) => events.push(...d.value));
  await cdp.send("Tracing.start", { categories: CATEGORIES, transferMode: "ReportEvents" });
  return {
    async stop() {
      const complete = new Promise((resolve) => cdp.once("Tracing.tracingComplete", resolve));
      await cdp.send("Tracing.end");
      await complete;
      await cdp.detach();
      return events;
    },
  };
}

const within = (outer, e) => e.ts >= outer.ts && e.ts + e.dur <= outer.ts + outer.dur;

/** For each pair of marks named `from` and `to` (in order): the longest main-thread task in
 * between (ms), the GPU wait inside it, and the longest task less its GPU waits. */
export function mainThreadBlocks(events, from, to) {
  const thread = events.find((e) => e.name === "thread_name" && e.args?.name === "CrRendererMain");
  if (!thread) return [];
  const onMain = events.filter((e) => e.pid === thread.pid && e.tid === thread.tid);
  const marks = onMain.filter((e) => e.name === from || e.name === to).sort((a, b) => a.ts - b.ts);
  const tasks = onMain.filter((e) => e.ph === "X" && e.name === "ThreadControllerImpl::RunTask");
  const waits = onMain.filter((e) => e.ph === "X" && e.name === "ImplementationBase::WaitForCmd");
  const windows = [];
  for (let i = 0; i + 1 < marks.length; i++) if (marks[i].name === from && marks[i + 1].name === to) windows.push([marks[i].ts, marks[i + 1].ts]);
  return windows.map(([start, end]) => {
    let longest = { ms: 0, gpuMs: 0 };
    let ownMs = 0;
    for (const t of tasks) {
      if (t.ts + t.dur < start || t.ts > end) continue;
      const gpuMs = waits.filter((w) => within(t, w)).reduce((a, w) => a + w.dur, 0) / 1000;
      const ms = t.dur / 1000;
      if (ms > longest.ms) longest = { ms, gpuMs };
      ownMs = Math.max(ownMs, ms - gpuMs);
    }
    return { ...longest, ownMs };
  });
}
