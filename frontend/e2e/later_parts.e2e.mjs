// The parts the first screen does not show load after the first frame, in headless Chromium
// against korvanel-devhost:   node e2e/later_parts.e2e.mjs <korvanel-devhost> <built front end> <fixture folder>
// The first screen's script holds no page view and its text face is preloaded; the page view's
// chunk is requested with no page chosen, as a JavaScript module; a toast raised before the toast
// code has arrived shows once it has, once; the first screen's tooltips show and go as the pointer
// and the focus move; a menu pressed (by the pointer or the keyboard) before its code has arrived
// opens once it has, and so does a dialog opened before its code has arrived; and a page view whose code arrives while a page name is being typed takes
// neither the focus nor a keystroke; a stored dark theme is the first frame's, with no transition
// guard at start; a menu pressed the moment it shows after a reload opens; presses and keys in the
// static first frame (the page's markup, before its code) take effect once the application is in place.
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { checklist, launchChromium, runChecked, shutDown, startDevhost } from "./devhostRun.mjs";
import { pageShown, settle, tapLetter, waitFor } from "./pageSteps.mjs";

const [devhostBin, distDir, fixtureDir] = process.argv.slice(2);
if (!devhostBin || !distDir || !fixtureDir) {
  console.error("usage: later_parts.e2e.mjs <korvanel-devhost> <dist> <fixtures>");
  process.exit(2);
}
const tmpDir = mkdtempSync(path.join(os.tmpdir(), "korvanel-later-"));
const checks = checklist("e2e later parts");
const { check } = checks;
const isPageViewChunk = (url) => /\/assets\/PageView-[^/]*\.js$/.test(url);

let host;
let browser;
await runChecked(
  checks,
  async () => {
    const html = readFileSync(path.join(distDir, "index.html"), "utf8");
    const firstScripts = [...html.matchAll(/(?:src|href)="\.\/assets\/([^"]+\.js)"/g)].map((m) => m[1]);
    const later = /^(PageView|PageCanvas|TakeoffGrid|LayoutDialogs)-[^.]*\.js$/;
    const laterChunks = readdirSync(path.join(distDir, "assets")).filter((f) => later.test(f));
    check(
      "the page view, the canvas, the takeoff grid and the closed dialogs are chunks of their own, none of them a first-screen script",
      firstScripts.length > 0 && laterChunks.length === 4 && !firstScripts.some((f) => later.test(f)),
      JSON.stringify({ firstScripts, laterChunks }),
    );
    const toastCode = (file) => readFileSync(path.join(distDir, "assets", file), "utf8").includes("data-sonner-toaster");
    const toastChunks = readdirSync(path.join(distDir, "assets")).filter((f) => f.endsWith(".js") && toastCode(f));
    check("the toast code is a chunk of its own, not a first-screen script", toastChunks.length === 1 && !firstScripts.some(toastCode), JSON.stringify({ toastChunks }));
    const isToastChunk = (url) => toastChunks.some((f) => String(url).endsWith(`/assets/${f}`));

    // The face the first screen's text is set in comes with the page, not after the first style pass.
    const preloaded = [...html.matchAll(/<link rel="preload" as="font"[^>]*href="\.\/assets\/([^"]+)"/g)].map((m) => m[1]);
    const css = [...html.matchAll(/rel="stylesheet"[^>]*href="\.\/assets\/([^"]+\.css)"/g)]
      .map((m) => readFileSync(path.join(distDir, "assets", m[1]), "utf8"))
      .join("\n");
    const latinFace = [...css.matchAll(/@font-face\s*\{([^}]*)\}/g)]
      .map((m) => m[1])
      .find((f) => /font-family:\s*["']?Geist Variable["']?\s*;/.test(f) && /unicode-range:\s*U\+(\?\?|0+-0*FF)[,;]/i.test(f));
    check(
      "the first screen's Latin text face is preloaded by the page, once",
      preloaded.length === 1 && latinFace !== undefined && latinFace.includes(`url(./${preloaded[0]})`),
      JSON.stringify({ preloaded, latinFace }),
    );

    host = await startDevhost(devhostBin, distDir, { XDG_DATA_HOME: path.join(tmpDir, "data") }, true);
    browser = await launchChromium();
    const page = await (await browser.newContext({ viewport: { width: 1400, height: 900 } })).newPage();
    const errors = [];
    page.on("pageerror", (e) => errors.push(String(e)));

    // The page view's code is held back until released, as on a slow start.
    let release;
    const released = new Promise((r) => (release = r));
    let requested = null;
    await page.route(isPageViewChunk, async (route) => {
      requested = route.request().url();
      await released;
      const response = await route.fetch();
      requested = { url: requested, type: response.headers()["content-type"] };
      await route.fulfill({ response });
    });

    // The toast code too, so that a toast raised at start finds it missing.
    let releaseToasts;
    const toastsReleased = new Promise((r) => (releaseToasts = r));
    let toastsAsked = 0;
    await page.route(isToastChunk, async (route) => {
      toastsAsked += 1;
      await toastsReleased;
      await route.fulfill({ response: await route.fetch() });
    });

    // And two first-screen menus' code, and the modal dialogs'.
    const heldChunks = new Map();
    for (const name of ["SettingsMenu", "ColumnsDropdown", "ModalDialogWindow"]) {
      const gate = new Promise((r) => heldChunks.set(name, r));
      const chunk = new RegExp(`/assets/${name}-[^/]*\\.js$`);
      await page.route((url) => chunk.test(String(url)), async (route) => {
        await gate;
        await route.fulfill({ response: await route.fetch() });
      });
    }

    await page.goto(host.url);
    await page.waitForSelector('[data-testid="welcome-screen"]', { timeout: 60000 });
    const asked = await settle(() => requested, (r) => r !== null, 30000);
    check("the page view's code is requested after the first frame, with no page chosen", typeof asked === "string", String(asked));

    // A project that fails to open at start raises its toast while the toast code is held back.
    const opened = await page.evaluate(async (file) => {
      await globalThis.__KORVANEL_STORE__.getState().openProjectByPath(file);
      return globalThis.__KORVANEL_STORE__.getState().currentProject;
    }, path.join(tmpDir, "missing.kvn"));
    const failure = (text) => [...document.querySelectorAll("[data-sonner-toast]")].filter((t) => t.textContent.includes(text)).length;
    const before = await page.evaluate(failure, "Failed to open project file");
    releaseToasts();
    await waitFor(page, failure, "Failed to open project file", "the held-back toast");
    await page.waitForTimeout(300);
    const after = await page.evaluate(failure, "Failed to open project file");
    check(
      "a toast raised before the toast code arrived is shown once it has, once",
      opened === null && toastsAsked >= 1 && before === 0 && after === 1,
      JSON.stringify({ opened, toastsAsked, before, after }),
    );

    // The first screen's tooltips: drawn only while shown, beside their trigger, one at a time.
    const tips = () =>
      page.evaluate(() =>
        [...document.querySelectorAll('[role="tooltip"]')].map((t) => {
          const owner = document.querySelector(`[aria-describedby="${t.id}"]`);
          const [tip, box] = [t.getBoundingClientRect(), owner?.getBoundingClientRect()];
          return { text: t.textContent, owner: owner?.getAttribute("aria-label"), beside: !!box && tip.left >= box.right && tip.top < box.bottom && tip.bottom > box.top };
        }),
      );
    const shown = (want) => settle(tips, (t) => JSON.stringify(t) === JSON.stringify(want), 5000);
    const rail = (label) => `nav[aria-label="Views"] button[aria-label="${label}"]`;
    const tipOf = (label) => [{ text: label, owner: label, beside: true }];
    const none = await tips();
    await page.hover(rail("Tools"));
    const tools = await shown(tipOf("Tools"));
    await page.hover(rail("Properties"));
    const next = await shown(tipOf("Properties"));
    await page.keyboard.press("Escape");
    const escaped = await shown([]);
    await page.mouse.move(700, 500);
    await page.focus(rail("Pages"));
    const focused = await shown(tipOf("Pages"));
    await page.evaluate(() => document.activeElement.blur());
    const blurred = await shown([]);
    await page.hover(rail("Tools"));
    await shown(tipOf("Tools"));
    await page.mouse.down();
    const pressed = await shown([]);
    await page.mouse.up();
    await page.mouse.move(700, 500);
    check(
      "a tooltip shows beside the button the pointer rests on or the focus is in, one at a time, and goes on Escape, blur and press",
      [none, escaped, blurred, pressed].every((t) => t.length === 0) &&
        [[tools, "Tools"], [next, "Properties"], [focused, "Pages"]].every(([t, label]) => JSON.stringify(t) === JSON.stringify(tipOf(label))),
      JSON.stringify({ none, tools, next, escaped, focused, blurred, pressed }),
    );

    // The settings menu pressed by the pointer, the takeoff table's column menu by the keyboard.
    const menus = () => page.evaluate(() => [...document.querySelectorAll('[role="menu"]')].map((m) => m.textContent));
    await page.click(rail("Settings"));
    await page.waitForTimeout(200);
    const settingsHeld = await menus();
    heldChunks.get("SettingsMenu")();
    const settingsOpen = await settle(menus, (m) => m.length === 1 && m[0].includes("About Korvanel"), 10000);
    await page.keyboard.press("Escape");
    const settingsClosed = await settle(menus, (m) => m.length === 0, 5000);
    check(
      "a press on the settings button before its menu's code arrived opens the menu once it has",
      settingsHeld.length === 0 && settingsOpen.length === 1 && settingsOpen[0].includes("About Korvanel") && settingsClosed.length === 0,
      JSON.stringify({ settingsHeld, settingsOpen, settingsClosed }),
    );
    await page.focus('[data-testid="takeoff-table"] button:has-text("Columns")');
    await page.keyboard.press("Enter");
    await page.waitForTimeout(200);
    const columnsHeld = await menus();
    heldChunks.get("ColumnsDropdown")();
    const columnsOpen = await settle(menus, (m) => m.length === 1 && m[0].includes("Reorder Columns"), 10000);
    const focusInMenu = await page.evaluate(() => !!document.activeElement?.closest('[role="menu"]'));
    await page.keyboard.press("Escape");
    await settle(menus, (m) => m.length === 0, 5000);
    // The menu gives the focus back a task after it has gone.
    const focusBack = await settle(() => page.evaluate(() => document.activeElement?.textContent?.trim()), (t) => t === "Columns", 5000);
    check(
      "Enter on the focused column button before its menu's code arrived opens the menu once it has, and Escape gives the focus back to the button",
      columnsHeld.length === 0 && columnsOpen.length === 1 && focusInMenu && focusBack === "Columns",
      JSON.stringify({ columnsHeld, columnsOpen, focusInMenu, focusBack }),
    );

    // The welcome screen's new project dialog, asked for while the dialogs' code is held back.
    const dialogShown = () => page.evaluate(() => !!document.querySelector('[data-testid="new-project-dialog"]'));
    await page.click('[data-testid="welcome-screen"] button:has-text("New Project")');
    await page.waitForTimeout(200);
    const dialogHeld = await dialogShown();
    heldChunks.get("ModalDialogWindow")();
    await waitFor(page, () => !!document.querySelector('[data-testid="new-project-dialog"]'), null, "the held-back dialog");
    await page.keyboard.type("Held");
    const typed = await page.evaluate(() => document.querySelector('[data-testid="new-project-dialog"] input')?.value);
    await page.keyboard.press("Escape");
    const dialogClosed = !(await settle(dialogShown, (shown) => !shown, 5000));
    check(
      "a dialog opened before its code arrived shows once it has, with the focus in it",
      !dialogHeld && typed === "Held" && dialogClosed,
      JSON.stringify({ dialogHeld, typed, dialogClosed }),
    );

    // A project and its PDF: the page view waits for its code while the page list is used.
    const pdfId = await page.evaluate(async (file) => {
      const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
      const st = () => globalThis.__KORVANEL_STORE__.getState();
      st().createProject("Later Parts");
      const added = await st().uploadPdfs([{ path: file, name: "letter.pdf" }]);
      while (st().currentProject.pdfs[0].ingestionStatus === "processing") await sleep(50);
      st().setSidebarView("pages");
      return added.added[0];
    }, path.join(fixtureDir, "letter.pdf"));
    await page.waitForSelector(`[id="page-item-${pdfId}:1"] .kv-page-button`, { timeout: 30000 });
    const waiting = await page.evaluate(() => !document.querySelector('[data-testid="page-canvas"]'));
    check("with its code held back the page view is not there yet, the rest of the window is", waiting);

    await page.dblclick(`[id="page-item-${pdfId}:1"] .kv-page-button`);
    const input = '[data-testid="pages-view"] input[aria-label="New name"]';
    await page.waitForSelector(input, { timeout: 30000 });
    await page.keyboard.press("Control+A");
    await page.keyboard.type("E-3", { delay: 20 });
    release();
    await waitFor(page, () => !!document.querySelector('[data-testid="page-canvas"]'), null, "the page view to arrive");
    const focus = await page.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.tagName);
    await page.keyboard.type("01 Roof", { delay: 20 });
    await page.keyboard.press("Enter");
    const name = await settle(
      () => page.evaluate((id) => globalThis.__KORVANEL_STORE__.getState().currentProject.pageMetadata[`${id}:1`]?.name ?? null, pdfId),
      (n) => n === "E-301 Roof",
    );
    check("the page view arriving mid-edit leaves the focus and every keystroke in the name field", focus === "New name" && name === "E-301 Roof", JSON.stringify({ focus, name }));
    check("its chunk is served as a JavaScript module", /^(text|application)\/javascript/.test(requested?.type ?? ""), JSON.stringify(requested));

    await pageShown(page);
    check("the page view that arrived late shows the page, with no page errors", errors.length === 0, errors.join("; "));

    // A stored dark theme: every frame that draws the window draws it dark, and no style sheet
    // holding transitions off is added at start; switching the theme (a tap of D) adds one.
    const themed = await (await browser.newContext({ viewport: { width: 1400, height: 900 } })).newPage();
    await themed.addInitScript(() => {
      localStorage.setItem("theme", "dark");
      const seen = (globalThis.__E2E_THEME__ = { frames: [], guards: 0 });
      new MutationObserver((changes) => {
        for (const c of changes) for (const n of c.addedNodes) if (n.nodeName === "STYLE" && n.textContent.startsWith("*,*::before,*::after{transition:none")) seen.guards += 1;
      }).observe(document, { childList: true, subtree: true });
      const look = () => {
        if (document.querySelector('[data-testid="app-layout"]')) seen.frames.push(document.documentElement.classList.contains("dark"));
        if (seen.frames.length < 30) requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    });
    await themed.goto(host.url);
    await waitFor(themed, () => globalThis.__E2E_THEME__.frames.length >= 30, undefined, "thirty frames of the window");
    const atStart = await themed.evaluate(() => ({ ...globalThis.__E2E_THEME__ }));
    await tapLetter(themed, "d");
    await waitFor(themed, () => document.documentElement.classList.contains("light"), undefined, "the light theme");
    const switched = await themed.evaluate(() => ({ guards: globalThis.__E2E_THEME__.guards, dark: document.documentElement.classList.contains("dark") }));
    check(
      "a stored dark theme is in the window's first frame and every one after, with no transition guard at start; a switch adds one",
      atStart.frames.length >= 30 && atStart.frames.every(Boolean) && atStart.guards === 0 && switched.guards === 1 && !switched.dark,
      JSON.stringify({ atStart, switched }),
    );

    // A menu pressed the moment its button shows after a reload, with its code at hand: React may
    // render the real menu, yield to the press on the stand-in and commit it afterwards; the menu
    // opens every time.
    const reloaded = await (await browser.newContext({ viewport: { width: 1280, height: 800 } })).newPage();
    await reloaded.goto(host.url);
    await reloaded.waitForSelector('button[aria-label="Settings"]', { timeout: 30000 });
    let shut = 0;
    const tries = 10;
    for (let i = 0; i < tries; i++) {
      await reloaded.reload({ waitUntil: "commit" });
      const settings = reloaded.locator('button[aria-label="Settings"]').first();
      let box = null;
      for (const end = Date.now() + 30000; !box && Date.now() < end; ) box = await settings.boundingBox({ timeout: 1000 }).catch(() => null);
      if (!box) break;
      await reloaded.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      if (!(await reloaded.waitForSelector('[role="menu"]', { timeout: 5000 }).then(() => true, () => false))) shut += 1;
      await reloaded.keyboard.press("Escape");
    }
    check("a menu pressed as soon as it shows after a reload opens, every time", shut === 0, `${shut} of ${tries} stayed shut`);

    // The static first frame, drawn from the page's markup while the application's code is held
    // back: a press on a rail button and on the settings button, a tap of D with the focus on that
    // button and a press on the title bar's drag region take effect once the application is in
    // place, in order and once each (a second press on the rail button would close its view); the
    // press on the drag region, which moves the window only from the live title bar, does nothing.
    const mainScript = html.match(/"\.\/assets\/(main-[^"]+\.js)"/)?.[1];
    const early = await (await browser.newContext({ viewport: { width: 1280, height: 800 } })).newPage();
    let releaseMain;
    const mainHeld = new Promise((r) => (releaseMain = r));
    await early.route((url) => String(url).endsWith(`/assets/${mainScript}`), async (route) => {
      await mainHeld;
      await route.fulfill({ response: await route.fetch() });
    });
    const windowOps = [];
    early.on("request", (r) => r.url().includes(`/invoke/${encodeURIComponent("plugin:window|")}`) && windowOps.push(r.url()));
    await early.goto(host.url, { waitUntil: "commit" });
    await early.waitForSelector(rail("Pages"), { timeout: 30000 });
    await early.click(rail("Pages"));
    await early.click(rail("Settings"));
    await early.keyboard.press("d");
    const drag = await early.locator(".kv-titlebar-drag").boundingBox();
    await early.mouse.click(drag.x + drag.width - 20, drag.y + drag.height / 2);
    const beforeCode = await early.evaluate(() => ({ app: "__KORVANEL_STORE__" in globalThis, dark: document.documentElement.classList.contains("dark") }));
    releaseMain();
    await waitFor(early, () => globalThis.__KORVANEL_STORE__?.getState().sidebarView === "pages", null, "the replayed press on the rail");
    const menuOpen = await settle(() => early.evaluate(() => [...document.querySelectorAll('[role="menu"]')].map((m) => m.textContent)), (m) => m.length === 1, 15000);
    await early.waitForTimeout(300);
    const inPlace = await early.evaluate(() => ({
      view: globalThis.__KORVANEL_STORE__.getState().sidebarView,
      dark: document.documentElement.classList.contains("dark"),
      menus: document.querySelectorAll('[role="menu"]').length,
    }));
    check(
      "presses and a key in the static first frame take effect once the application is in place, once each; a press on the drag region does nothing",
      !beforeCode.app && !beforeCode.dark && inPlace.view === "pages" && inPlace.dark && inPlace.menus === 1 && menuOpen[0]?.includes("About Korvanel") && windowOps.length === 0,
      JSON.stringify({ mainScript, beforeCode, inPlace, menuOpen, windowOps }),
    );
  },
  async () => {
    await shutDown(browser, host);
    rmSync(tmpDir, { recursive: true, force: true });
  },
);
