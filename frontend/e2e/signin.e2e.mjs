// Sign-in in headless Chromium against korvanel-devhost and stand-in services on 127.0.0.1:
//   node e2e/signin.e2e.mjs <korvanel-devhost> <built front end>
// The sign-in screen, the provider's own form in a second browser (the "system browser"), the
// loopback redirect, each of two users, an organisation switch, and the backend seeing an access
// token with the right organisation claim.
import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { checklist, launchChromium, pageUrl, runChecked, shutDown, startDevhost } from "./devhostRun.mjs";
import { startIdentityServices } from "./identityStandIns.mjs";

const [devhostBin, distDir] = process.argv.slice(2);
if (!devhostBin || !distDir) {
  console.error("usage: signin.e2e.mjs <korvanel-devhost> <dist>");
  process.exit(2);
}
const tmpDir = mkdtempSync(path.join(os.tmpdir(), "korvanel-signin-"));
const checks = checklist("e2e sign-in");
const { check } = checks;
let host, browser, provider, backend;

/** Completes the provider's login and consent pages for `url` in `context` (a fresh one logs in). */
async function finishInBrowser(context, url, login) {
  const p = await context.newPage();
  await p.goto(url);
  if (await p.locator('input[name="login"]').count()) {
    await p.fill('input[name="login"]', login);
    await p.fill('input[name="password"]', "any");
    await Promise.all([p.waitForNavigation(), p.click('button[type="submit"]')]);
  }
  await Promise.all([p.waitForURL(/127\.0\.0\.1:\d+\/callback/), p.click('button[type="submit"]')]);
  const text = await p.textContent("body");
  await p.close();
  return text;
}

async function signInUrl(page) {
  await page.waitForSelector('[data-testid="sign-in-url"]', { timeout: 15000 });
  return page.textContent('[data-testid="sign-in-url"]');
}

const usage = (page, seconds) =>
  page.evaluate((s) => globalThis.__KORVANEL_BACKEND__.mutation("telemetry.logUsage", { addSeconds: s, platform: "linux" }), seconds);

await runChecked(
  checks,
  async () => {
    ({ provider, backend } = await startIdentityServices(path.join(tmpDir, "data")));
    // The "system browser" is this test's second browser context: the dev host opens nothing.
    host = await startDevhost(devhostBin, distDir, { XDG_DATA_HOME: path.join(tmpDir, "data"), BROWSER: "/bin/true" }, true);
    browser = await launchChromium();
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    page.on("console", (m) => ["error", "warning"].includes(m.type()) && console.error("[page]", m.text()));
    await page.goto(pageUrl(host, "index.html"));
    await page.waitForSelector('[data-testid="sign-in"]', { timeout: 15000 });
    check("with an identity address set the sign-in screen stands before the application", (await page.locator('[data-testid="app-layout"]').count()) === 0);

    await page.click("text=Sign in with your browser");
    const aliceBrowser = await browser.newContext();
    const done = await finishInBrowser(aliceBrowser, await signInUrl(page), "alice");
    check("the provider redirects to the loopback listener, which says so", done.includes("Signed in. You can close this tab"), done);
    await page.waitForSelector('[data-testid="app-layout"]', { timeout: 15000 });
    check("alice is signed in and sees the application", true);

    await usage(page, 3);
    let last = backend.calls.at(-1);
    check("the backend accepts alice's token, personal account first", last?.sub === "alice" && last.org_id === null && last.args.addSeconds === 3, JSON.stringify(last));

    await page.evaluate(() => globalThis.__KORVANEL_STORE__.getState().setShowOrganizationModal(true));
    // The dialog's code comes after the window's first frame: it may still be on the way.
    await page.waitForSelector('[data-testid="organization-dialog"] .kv-org-choice', { timeout: 15000 });
    const names = await page.locator('[data-testid="organization-dialog"] .kv-org-choice').allTextContents();
    check("alice's organisations are listed", JSON.stringify(names) === JSON.stringify(["Personal account", "Acme Builders", "Beta Estimating"]), JSON.stringify(names));
    await page.click('[data-testid="organization-dialog"] >> text=Beta Estimating');
    await finishInBrowser(aliceBrowser, await signInUrl(page), "alice");
    await page.waitForSelector('[data-testid="active-organization"]', { timeout: 15000 });
    const card = await page.textContent('[data-testid="active-organization"]');
    check("after the switch the active organisation shows with its member count", card.includes("Beta Estimating") && card.includes("1 member"), card);
    await usage(page, 4);
    last = backend.calls.at(-1);
    check("the backend now sees alice's token with the beta organisation", last?.sub === "alice" && last.org_id === "beta", JSON.stringify(last));

    // In-memory session: a reload signs out; bob signs in with a browser of his own.
    await page.reload();
    await page.waitForSelector('[data-testid="sign-in"]', { timeout: 15000 });
    await page.click("text=Sign in with your browser");
    const bobBrowser = await browser.newContext();
    await finishInBrowser(bobBrowser, await signInUrl(page), "bob");
    await page.waitForSelector('[data-testid="app-layout"]', { timeout: 15000 });
    await page.evaluate(() => globalThis.__KORVANEL_STORE__.getState().setShowOrganizationModal(true));
    await page.click('[data-testid="organization-dialog"] >> text=Acme Builders');
    await finishInBrowser(bobBrowser, await signInUrl(page), "bob");
    await page.waitForSelector('[data-testid="active-organization"]', { timeout: 15000 });
    await usage(page, 5);
    last = backend.calls.at(-1);
    check("bob's switch to acme reaches the backend as bob in acme", last?.sub === "bob" && last.org_id === "acme", JSON.stringify(last));
    const stored = await page.evaluate(() => JSON.stringify(localStorage));
    check("no token is kept in the web view's storage", !/eyJ/.test(stored), stored.slice(0, 200));
  },
  async () => {
    await shutDown(browser, host);
    provider?.close();
    backend?.close();
    rmSync(tmpDir, { recursive: true, force: true });
  },
);
