// A benchmark's session with the real window: korvanel started by WebKitWebDriver in automation
// mode with a data folder of its own, waited for until the application shows; the session, the
// driver and the folder are gone afterwards, and the process exits 1 when the body failed.
import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { startDriver, wd } from "../frontend/e2e/webdriver.mjs";

/** Runs `body({ base, s })` (`s` the session's route) and exits; `label` names the bench in a failure. */
export async function runWindowBench(binary, label, body) {
  const dataHome = mkdtempSync(path.join(os.tmpdir(), "kv-window-bench-"));
  let driver, base, session, failed = false;
  try {
    ({ driver, base } = await startDriver({ ...process.env, XDG_DATA_HOME: dataHome }));
    session = (await wd(base, "POST", "/session", { capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args: ["--automation"] } } } })).sessionId;
    const s = `/session/${session}`;
    for (let i = 0; i < 100; i++) {
      if (await wd(base, "POST", `${s}/execute/sync`, { script: "return !!document.querySelector('[data-testid=app-layout]');", args: [] })) break;
      await new Promise((r) => setTimeout(r, 100));
    }
    await body({ base, s });
  } catch (e) {
    failed = true;
    console.error(`bench: ${label} failed:`, e?.stack ?? e);
  } finally {
    if (session) await wd(base, "DELETE", `/session/${session}`).catch(() => {});
    driver?.kill("SIGTERM");
    rmSync(dataHome, { recursive: true, force: true });
  }
  process.exit(failed ? 1 : 0);
}
