// Sign-in in the real window (`korvanel` under xvfb-run, WebKitWebDriver) against stand-in
// services on 127.0.0.1: the sign-in screen, the system browser (a stand-in that completes the
// provider's forms) sent to the provider, the loopback redirect, the user's organisations, and a
// usage report reaching the backend with the user's token.
//   node e2e/signin_window.e2e.mjs <korvanel>
import { chmodSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { checklist, runChecked } from "./devhostRun.mjs";
import { startIdentityServices } from "./identityStandIns.mjs";
import { startDriver, untilScript, wd } from "./webdriver.mjs";

const [binary] = process.argv.slice(2);
if (!binary) {
  console.error("usage: signin_window.e2e.mjs <korvanel>");
  process.exit(2);
}
const checks = checklist("e2e sign-in window");
const { check } = checks;
const tmp = mkdtempSync(path.join(os.tmpdir(), "kv-signin-window-"));
let driver, base, session, provider, backend;

const until = (s, script) => untilScript(base, s, script);

await runChecked(
  checks,
  async () => {
    ({ provider, backend } = await startIdentityServices(path.join(tmp, "data")));
    // The application opens links with xdg-open: here that is the stand-in browser.
    const bin = path.join(tmp, "bin");
    mkdirSync(bin);
    const browser = fileURLToPath(new URL("./standInBrowser.mjs", import.meta.url));
    writeFileSync(path.join(bin, "xdg-open"), `#!/bin/sh\nexec "${process.execPath}" "${browser}" "$1"\n`);
    chmodSync(path.join(bin, "xdg-open"), 0o755);
    ({ driver, base } = await startDriver({ ...process.env, XDG_DATA_HOME: path.join(tmp, "data"), PATH: `${bin}:${process.env.PATH}`, KV_LOGIN: "alice" }));
    const created = await wd(base, "POST", "/session", {
      capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args: ["--automation"] } } },
    });
    session = `/session/${created.sessionId}`;
    const screen = await until(session, "return !!document.querySelector('[data-testid=sign-in]') && !document.querySelector('[data-testid=app-layout]');");
    check("with an identity address set the window shows the sign-in screen", !!screen);
    const button = await wd(base, "POST", `${session}/element`, { using: "xpath", value: "//button[text()='Sign in with your browser']" });
    await wd(base, "POST", `${session}/element/${Object.values(button)[0]}/click`, {});
    const signedIn = await until(session, "return !!document.querySelector('[data-testid=app-layout]');");
    check("the provider's forms in the system browser sign the window in", !!signedIn);
    await wd(base, "POST", `${session}/execute/sync`, { script: "globalThis.__KORVANEL_STORE__.getState().setShowOrganizationModal(true);", args: [] });
    const names = await until(session, "const l = [...document.querySelectorAll('[data-testid=organization-dialog] .kv-org-choice')].map((b) => b.textContent); return l.length ? l : null;");
    check("the user's organisations are shown", JSON.stringify(names) === JSON.stringify(["Personal account", "Acme Builders", "Beta Estimating"]), JSON.stringify(names));
    const sent = await wd(base, "POST", `${session}/execute/async`, {
      script: `const done = arguments[arguments.length - 1];
        globalThis.__KORVANEL_BACKEND__.mutation("telemetry.logUsage", { addSeconds: 7, platform: "linux" }).then(() => done("ok"), (e) => done(String(e)));`,
      args: [],
    });
    const last = backend.calls.at(-1);
    check("a usage report reaches the backend with alice's token", sent === "ok" && last?.sub === "alice" && last.args.addSeconds === 7 && last.path === "telemetry.logUsage", `${sent} ${JSON.stringify(last)}`);
  },
  async () => {
    if (session) await wd(base, "DELETE", session).catch(() => {});
    driver?.kill("SIGTERM");
    provider?.close();
    backend?.close();
    rmSync(tmp, { recursive: true, force: true });
  },
);
