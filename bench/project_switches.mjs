// A day of opening projects, compressed: `switches` new projects one after another, each with its
// own copy of the plan set (a document of its own), its first page shown. Prints the resident
// memory of the shell (korvanel) and its web process after each, in the real window under Xvfb.
// Text extraction is answered at once, so that only what the projects' documents hold is measured.
//   xvfb-run -a -s "-screen 0 1600x1000x24" node bench/project_switches.mjs <korvanel> <plan set pdf> [switches]
import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { openAppSession, startDriver } from "../frontend/e2e/webdriver.mjs";
import { memory } from "./process_memory.mjs";

const [binary, planSet, switchesArg] = process.argv.slice(2);
if (!planSet) {
  console.error("usage: project_switches.mjs <korvanel> <plan set pdf> [switches]");
  process.exit(2);
}
const switches = Number(switchesArg ?? 20);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const data = mkdtempSync(path.join(os.tmpdir(), "kv-switches-"));
const { driver, base } = await startDriver({ ...process.env, XDG_DATA_HOME: data });
const app = await openAppSession(base, binary);
// Process names as the kernel keeps them (15 characters).
const rss = (name) => Object.entries(memory(process.pid)).find(([label]) => label.split("#")[0] === name)?.[1].rss ?? null;
let failed = false;
try {
  if (!app.ready) throw new Error("the window never showed its layout");
  await app.sync(`const shell = globalThis.__KORVANEL_SHELL__;
    const inner = shell.transport();
    const instant = { ingest_file: { pages: [] }, index_outdated: false, ingestion_interrupted: false };
    shell.setTransport({
      kind: inner.kind, label: inner.label,
      startEvents: (d) => inner.startEvents(d),
      schemeUrl: (r, p) => inner.schemeUrl(r, p),
      invoke: (c, a) => (c in instant ? Promise.resolve(JSON.stringify(instant[c])) : inner.invoke(c, a)),
    });
    return true;`);
  const figures = [];
  for (let i = 0; i <= switches; i++) {
    const shown = await app.script(
      `const s = () => globalThis.__KORVANEL_STORE__.getState();
      s().createProject("Switch " + arguments[1]);
      const added = await s().uploadPdfs([{ path: arguments[0], name: "plan_set_500.pdf" }]);
      const done = () => { const c = globalThis.__KORVANEL_PAGE_CANVAS__; return c && c.shownPage() === s().currentPageId && !c.isLoading(); };
      for (const end = Date.now() + 60000; Date.now() < end && !done(); ) await new Promise((r) => setTimeout(r, 50));
      return added.ok && done();`,
      planSet,
      i,
    );
    if (shown !== true) throw new Error(`project ${i} did not show its page: ${JSON.stringify(shown)}`);
    await sleep(1500);
    figures.push({ shell: rss("korvanel"), web: rss("WebKitWebProces") });
    console.log(`[switches] ${i === 0 ? "first project" : `after ${i} switches`}: korvanel RSS ${figures.at(-1).shell} MiB, web process ${figures.at(-1).web} MiB`);
  }
  const first = figures[0].shell;
  const last = figures.at(-1).shell;
  console.log(`[switches] korvanel grew ${last - first} MiB over ${switches} switches (${((last - first) / switches).toFixed(1)} MiB a switch)`);
} catch (error) {
  failed = true;
  console.error(`[switches] failed: ${error.stack ?? error}`);
} finally {
  await app.end();
  driver.kill("SIGTERM");
  rmSync(data, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
