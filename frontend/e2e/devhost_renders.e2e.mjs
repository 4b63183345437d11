// Slow page images at the dev host, with no browser:
//   node e2e/devhost_renders.e2e.mjs <korvanel-devhost> <built front end> <fixture folder>
// Pages of a busy drawing set (12,500 strokes a sheet), more of them at once than the server has
// I/O threads, are drawn while a command and a static file are asked for: both must be answered
// before any of the pages is drawn. Then requests for more pages are dropped by their clients while they
// wait behind the ones being drawn: those are never drawn. Last, the sheet after a large one is
// drawn while the large one's prefetch still draws.
import { mkdtempSync, rmSync } from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { checklist, runChecked, startDevhost } from "./devhostRun.mjs";

const [devhostBin, distDir, fixtureDir] = process.argv.slice(2);
if (!devhostBin || !distDir || !fixtureDir) {
  console.error("usage: devhost_renders.e2e.mjs <korvanel-devhost> <dist> <fixtures>");
  process.exit(2);
}
const tmpDir = mkdtempSync(path.join(os.tmpdir(), "korvanel-e2e-"));
const slowPdf = path.join(fixtureDir, "plan_set_30x20.pdf");

/** One request on a connection of its own; resolves with the status when the answer has ended. */
function request(port, { method = "GET", path: target, headers = {}, body }) {
  const req = http.request({ host: "127.0.0.1", port, method, path: target, headers, agent: false });
  const done = new Promise((resolve, reject) => {
    req.on("response", (res) => {
      res.resume();
      res.on("end", () => resolve(res.statusCode));
    });
    req.on("error", reject);
  });
  req.end(body);
  return { req, done };
}

/** Resolves once `output` holds at least `count` lines containing `text` (the dev host's log). */
async function logged(output, text, count) {
  for (let i = 0; i < 12000; i++) {
    if (output.text.split(text).length - 1 >= count) return true;
    await new Promise((r) => setTimeout(r, 5));
  }
  return false;
}

const checks = checklist("e2e devhost renders");
const { check } = checks;
let host;
await runChecked(
  checks,
  async () => {
    // The protocol's log tells when a render starts ("ENTERING HANDLER") and ends ("rendered").
    host = await startDevhost(devhostBin, distDir, { XDG_DATA_HOME: path.join(tmpDir, "data"), KORVANEL_PROTOCOL_VERBOSE: "1" }, true);
    const { port, key, origin, output } = host;
    const headers = { Host: `127.0.0.1:${port}`, Origin: origin, "X-Korvanel-Key": key, "Content-Type": "application/json" };
    const invoke = (command, args) => request(port, { method: "POST", path: `/invoke/${encodeURIComponent(command)}`, headers, body: JSON.stringify(args) });
    const page = (i) => request(port, { path: `/korvanel/rgba/page/slow/${i}.png?zoom=2&kvkey=${key}`, headers: { Host: headers.Host } });

    check("slow set opened", (await invoke("open_file", { id: "slow", path: slowPdf }).done) === 200);

    // Six pages at once: more than the four I/O threads. Once four are being drawn, a command and
    // a file are asked for; when their answers arrive, no page may have been drawn yet.
    const rendered = () => output.text.split("RGBA page rendered").length - 1;
    const pages = [0, 1, 2, 3, 4, 5].map(page);
    check("four pages being drawn", await logged(output, "ENTERING HANDLER", 4));
    const drawnWhenAnswered = {};
    const command = invoke("plugin:app|version", {});
    const file = request(port, { path: "/", headers: { Host: headers.Host } });
    command.done.then(() => (drawnWhenAnswered.command = rendered()));
    file.done.then(() => (drawnWhenAnswered.file = rendered()));
    const statuses = await Promise.all([command.done, file.done, ...pages.map((p) => p.done)]);
    check("every answer 200", statuses.every((s) => s === 200), statuses.join(" "));
    check(
      "the command and the file are answered while the pages are still being drawn",
      drawnWhenAnswered.command === 0 && drawnWhenAnswered.file === 0,
      `pages drawn by then: ${JSON.stringify(drawnWhenAnswered)}`,
    );

    // Four pages drawn at zoom 3 keep the render threads busy; four more asked for behind them
    // are dropped by their clients while they wait. Those are never drawn, a later one is.
    const entered = (i) => output.text.includes(`ENTERING HANDLER for korvanel://localhost/rgba/page/slow/${i}.png`);
    const busy = [6, 7, 8, 9].map((i) => request(port, { path: `/korvanel/rgba/page/slow/${i}.png?zoom=3&kvkey=${key}`, headers: { Host: headers.Host } }));
    let started = false;
    for (let t = 0; t < 12000 && !started; t++) {
      started = [6, 7, 8, 9].every(entered);
      await new Promise((r) => setTimeout(r, 5));
    }
    check("four pages being drawn at zoom 3", started);
    const dropped = [10, 11, 12, 13].map((i) => {
      const p = page(i);
      p.done.catch(() => {});
      return p;
    });
    await new Promise((r) => setTimeout(r, 50));  // the requests reach the server
    for (const p of dropped) p.req.destroy();
    const later = page(14);
    const busyStatuses = await Promise.all(busy.map((p) => p.done));
    check("the busy pages drawn", busyStatuses.every((s) => s === 200), busyStatuses.join(" "));
    check("a later page still drawn", (await later.done) === 200);
    const drawnDropped = [10, 11, 12, 13].filter(entered);
    check("pages of gone clients that waited are not drawn", drawnDropped.length === 0, `drawn: ${drawnDropped.join(", ")}`);

    // The sheet after a large one, asked for while the prefetch (a command on a worker) still
    // draws the large sheet's zoom-3 image, is drawn beside it at once, not after it.
    const large = invoke("prefetch_pages", { id: "slow", pages: [20], zoom: 3 });
    let largeDone = false;
    large.done.then(() => (largeDone = true));
    await new Promise((r) => setTimeout(r, 100));
    const next = request(port, { path: `/korvanel/rgba/page/slow/21.png?zoom=0.5&kvkey=${key}`, headers: { Host: headers.Host } });
    const nextStatus = await next.done;
    const nextFirst = !largeDone;
    check("the next sheet is shown while the large sheet is still being drawn", nextStatus === 200 && nextFirst, `status ${nextStatus}`);
    check("the large sheet prefetched", (await large.done) === 200);
    check("dev host still running", host.child.exitCode === null);
  },
  async () => {
    host?.child.kill("SIGTERM");
    rmSync(tmpDir, { recursive: true, force: true });
  },
);
