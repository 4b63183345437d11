// Real-window test of the self-update against a stand-in release server on 127.0.0.1, with a
// minisign key made here: a tampered package ends in "Update failed" with the old version still
// running; a signed critical update is downloaded, verified, installed and relaunched into.
//   node e2e/update.e2e.mjs <korvanel>   (under xvfb-run)
import { execFileSync } from "node:child_process";
import crypto from "node:crypto";
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { checklist, runChecked } from "./devhostRun.mjs";
import { startDriver, untilScript, wd } from "./webdriver.mjs";

const [binary] = process.argv.slice(2);
if (!binary) {
  console.error("usage: update.e2e.mjs <korvanel>");
  process.exit(2);
}

const checks = checklist("e2e update");
const { check } = checks;
const tmp = mkdtempSync(path.join(os.tmpdir(), "kv-update-e2e-"));
const appDir = path.join(tmp, "app");
const marker = path.join(tmp, "relaunched.txt");

// minisign's formats: "Ed" + key id + public key; "ED" + key id + signature over BLAKE2b-512.
const { publicKey, privateKey } = crypto.generateKeyPairSync("ed25519");
const keyId = crypto.randomBytes(8);
const rawPublic = Buffer.from(publicKey.export({ format: "jwk" }).x, "base64url");
const publicText = `untrusted comment: minisign public key\n${Buffer.concat([Buffer.from("Ed"), keyId, rawPublic]).toString("base64")}\n`;
function signatureOf(bytes) {
  const digest = crypto.createHash("blake2b512").update(bytes).digest();
  const sig = crypto.sign(null, digest, privateKey);
  const trusted = "timestamp:1 file:korvanel.tar.gz";
  const global = crypto.sign(null, Buffer.concat([sig, Buffer.from(trusted)]), privateKey);
  return `untrusted comment: signature\n${Buffer.concat([Buffer.from("ED"), keyId, sig]).toString("base64")}\ntrusted comment: ${trusted}\n${global.toString("base64")}\n`;
}

// The "new version": a stand-in executable that records that it was started, and with what.
const newDir = path.join(tmp, "new");
mkdirSync(newDir);
writeFileSync(path.join(newDir, "korvanel"), `#!/bin/sh\necho "0.1.17 $*" > '${marker}'\n`);
chmodSync(path.join(newDir, "korvanel"), 0o755);
execFileSync("tar", ["-czf", path.join(tmp, "pkg.tar.gz"), "-C", newDir, "."]);
const pkg = readFileSync(path.join(tmp, "pkg.tar.gz"));

let release = {};
const server = http.createServer((req, res) => {
  const body = release[req.url];
  if (!body) return res.writeHead(404).end();
  res.writeHead(200, { "Content-Length": body.length }).end(body);
});
await new Promise((r) => server.listen(0, "127.0.0.1", r));
const origin = `http://127.0.0.1:${server.address().port}`;
function publish(notes, bytes) {
  const manifest = {
    version: "0.1.17",
    notes,
    pub_date: "2026-12-01T00:00:00Z",
    platforms: { "linux-x86_64": { url: `${origin}/pkg.tar.gz`, signature: signatureOf(pkg) } },
  };
  release = { "/latest.json": Buffer.from(JSON.stringify(manifest)), "/pkg.tar.gz": bytes };
}

mkdirSync(appDir);
copyFileSync(binary, path.join(appDir, "korvanel"));
chmodSync(path.join(appDir, "korvanel"), 0o755);
const oldBinary = readFileSync(path.join(appDir, "korvanel"));

let driver;
let base;
async function launch() {
  const created = await wd(base, "POST", "/session", {
    capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary: path.join(appDir, "korvanel"), args: ["--automation"] } } },
  });
  return `/session/${created.sessionId}`;
}
const run = (s, script, args = []) => wd(base, "POST", `${s}/execute/sync`, { script, args });
const waitFor = (s, script) => untilScript(base, s, script);

await runChecked(
  checks,
  async () => {
    ({ driver, base } = await startDriver({
      ...process.env,
      XDG_DATA_HOME: path.join(tmp, "data"),
      KORVANEL_UPDATE_MANIFEST_URL: `${origin}/latest.json`,
      KORVANEL_UPDATE_PUBLIC_KEY: publicText,
    }));

    const tampered = Buffer.from(pkg);
    tampered[tampered.length >> 1] ^= 0x20;
    publish("Bug fixes", tampered);
    let s = await launch();
    const failed = await waitFor(s, "return document.body.innerText.includes('Update failed');");
    const alive = await run(s, "return document.querySelector('[data-testid=app-layout]') !== null;");
    check("a tampered package ends in \"Update failed\" and the running version goes on", failed && alive, `${failed} ${alive}`);
    check("the install folder is untouched", readFileSync(path.join(appDir, "korvanel")).equals(oldBinary) && !existsSync(`${appDir}.bak`));
    await wd(base, "DELETE", s).catch(() => {});

    publish("[CRITICAL] Security fix", pkg);
    s = await launch();
    const dialog = await waitFor(s, `const d = document.querySelector('[data-testid=update-dialog]');
      const b = d && [...d.querySelectorAll('button')].find((x) => x.textContent === 'Update Now' && !x.disabled);
      return b ? d.innerText : null;`);
    check("a critical update found at start shows its dialog with the notes", !!dialog && dialog.includes("(0.1.17)") && dialog.includes("Security fix") && !dialog.includes("[CRITICAL]"), String(dialog));
    const button = await wd(base, "POST", `${s}/element`, { using: "xpath", value: "//button[text()='Update Now']" });
    await wd(base, "POST", `${s}/element/${Object.values(button)[0]}/click`, {}).catch(() => {});
    for (const end = Date.now() + 30000; Date.now() < end && !existsSync(marker); ) await new Promise((r) => setTimeout(r, 100));
    const started = existsSync(marker) ? readFileSync(marker, "utf8") : "";
    check("Update Now installs and relaunches into the new version", started.startsWith("0.1.17") && started.includes("--automation"), started);
    check("the previous version is kept beside it", existsSync(`${appDir}.bak`) && readFileSync(path.join(`${appDir}.bak`, "korvanel")).equals(oldBinary));
  },
  async () => {
    driver?.kill("SIGTERM");
    server.close();
    rmSync(tmp, { recursive: true, force: true });
  },
);
