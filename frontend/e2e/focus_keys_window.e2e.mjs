// The keyboard's road through the real window on a German layout, as real keys (xdotool, under
// xvfb-run): a new project from the welcome card with a name typed with AltGr, a dead key and
// Compose; a preset scale; Page Down held over large sheets; the help guide, the export dialog and
// the estimate wizard opened and closed; a search; a page renamed with a dead key and with Chinese
// text pasted. Wherever a dialog or a field goes away, the keyboard stays with a control of the
// window (the page, the menu's button, the renamed row, the control the search was opened from)
// and shows where it is: never the document body, from where the shortcuts' keys reach no control
// and Tab starts over at the top of the window. Renaming a page has no key: the test double-clicks
// its name.
//   node e2e/focus_keys_window.e2e.mjs <korvanel> <fixture folder>
import { execFileSync } from "node:child_process";
import path from "node:path";
import { ANSWER_DIALOGS, keysTaken, runWindowTest, until, windowGeometry, windowsNamed, xdotool } from "./webdriver.mjs";

// What has the keyboard, and whether it shows: a focus ring (outline or shadow) where the
// browser shows one for keyboard focus.
const FOCUSED = `const e = document.activeElement;
  if (!e || e === document.body) return { name: "body", shown: false };
  const cs = getComputedStyle(e);
  const ring = (cs.outlineStyle !== "none" && parseFloat(cs.outlineWidth) > 0) || cs.boxShadow !== "none";
  const visible = e.matches(":focus-visible");
  return { name: e.getAttribute("aria-label") || e.textContent.trim().slice(0, 40), shown: visible && ring, visible, outline: cs.outlineStyle + " " + cs.outlineWidth };`;
const STORE = (expr) => `const s = globalThis.__KORVANEL_STORE__.getState(); return (${expr});`;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

await runWindowTest("focus keys window", "<korvanel> <fixtures>", async ({ args: [, fixtureDir], work, app, check }) => {
  execFileSync("setxkbmap", ["de"]);
  const key = (...keys) => keysTaken(app.sync, ...keys);
  const focused = () => app.sync(FOCUSED);
  /** Presses `keys` until `wanted` has the keyboard (at most `times`); answers whether it came. */
  const pressTo = async (wanted, keys, times = 60) => {
    for (let i = 0; i < times; i++) {
      await key(keys);
      if ((await focused()).name.startsWith(wanted)) return true;
    }
    return false;
  };
  /** What has the keyboard once the dialog or field has gone and the focus has settled. */
  const settledFocus = async (gone) => {
    await until(app, gone, "the dialog or field to go");
    await sleep(300);
    return focused();
  };
  const exported = path.join(work, "export.pdf");
  await app.script(`${ANSWER_DIALOGS}
    globalThis.__E2E_DIALOG__ = (c) => (c === "plugin:dialog|open" ? [arguments[0]] : c === "plugin:dialog|save" ? arguments[1] : undefined);
    return true;`, path.join(fixtureDir, "plan_set_36x24.pdf"), exported);
  const win = windowGeometry(windowsNamed("^Korvanel$")[0]);
  xdotool("mousemove", "--sync", win.X + 700, win.Y + 400);

  // The welcome card by keys: New Project, a name typed on the German layout, the PDF chosen.
  check("welcome: Shift+Tab reaches New Project", await pressTo("New Project", "shift+Tab", 6), JSON.stringify(await focused()));
  await key("Return");
  await until(app, `return document.activeElement?.getAttribute("aria-label") === "Project name"`, "the name field");
  // ß is a key of its own there, @ is AltGr+Q, é a dead acute and e, á Compose, apostrophe, a.
  await key("S", "t", "r", "a", "ssharp", "e", "space", "ISO_Level3_Shift+q", "dead_acute", "e", "Multi_key", "apostrophe", "a");
  const typed = await app.sync(`return document.activeElement.value;`);
  check("name field: AltGr, the dead key and Compose give Straße @éá", typed === "Straße @éá", JSON.stringify(typed));
  await key("Return");
  check("files step: Tab reaches the drop area", await pressTo("Click to select PDF files", "Tab", 4), JSON.stringify(await focused()));
  await key("Return");
  check("files step: Tab reaches Create", await pressTo("Create with 1 Files", "Tab", 4), JSON.stringify(await focused()));
  await key("Return");
  await until(app, `const c = globalThis.__KORVANEL_PAGE_CANVAS__; return !!c && !!globalThis.__KORVANEL_STORE__.getState().currentPageId && c.shownPage() === globalThis.__KORVANEL_STORE__.getState().currentPageId && !c.isLoading();`, "the first page", [], 60000);
  const afterCreate = await settledFocus(`return !document.querySelector('[role="dialog"]')`);
  check("created: the project keeps the typed name", (await app.sync(STORE("s.currentProject?.name"))) === "Straße @éá", await app.sync(STORE("s.currentProject?.name")));
  check("created: the page has the keyboard, with its ring, once the wizard and the card are gone", afterCreate.name === "Page" && afterCreate.shown, JSON.stringify(afterCreate));

  // A measuring tool's key on a page with no scale asks for one; "Set Scale" hands the keyboard on
  // to the scale selector, whose menu sets a preset by keys; then 1 takes the area tool.
  await key("1");
  await until(app, `return !!document.querySelector('[data-testid="scale-required-dialog"]')`, "the scale-required dialog");
  check("scale-required dialog: Tab reaches Set Scale", await pressTo("Set Scale", "Tab", 4), JSON.stringify(await focused()));
  await key("Return");
  const onSelector = await settledFocus(`return !document.querySelector('[data-testid="scale-required-dialog"]')`);
  check("scale-required dialog: Set Scale gives the keyboard to the scale selector", onSelector.name.startsWith("1:1") && onSelector.shown, JSON.stringify(onSelector));
  await key("Return");
  await until(app, `return document.activeElement?.closest('[role="menu"]') != null`, "the scale menu");
  check("scale menu: Down reaches 1/4\" = 1'0\"", await pressTo(`1/4" = 1'0"`, "Down", 12), JSON.stringify(await focused()));
  await key("Return");
  const scale = await until(app, STORE(`s.getPageScale(s.currentPageId)?.id === "arch-1-4" || null`), "the preset", [], 5000).catch(() => false);
  await key("1");
  const area = await until(app, STORE(`s.activeTool === "area" || null`), "the area tool", [], 5000).catch(() => false);
  await key("Escape");
  const select = await until(app, STORE(`s.activeTool === "select" || null`), "the select tool", [], 5000).catch(() => false);
  check("scale set by keys: 1 takes the area tool and Escape hands back to select", scale && area && select, await app.sync(STORE("[s.getPageScale(s.currentPageId)?.id, s.activeTool]")));

  // Page Down held over 36 x 24 sheets: every repeat turns a page, and the page shown at the end is
  // the current one (no earlier, slower sheet drawn over it).
  await app.sync(`globalThis.__E2E_PAGE_DOWNS__ = 0; addEventListener("keydown", (e) => { if (e.key === "PageDown") globalThis.__E2E_PAGE_DOWNS__++; }, true); return true;`);
  xdotool("keydown", "Next");
  await sleep(1500);
  xdotool("keyup", "Next");
  let turned = { downs: 0 };
  for (const end = Date.now() + 60000; Date.now() < end; await sleep(200)) {
    turned = await app.sync(`const s = globalThis.__KORVANEL_STORE__.getState(); const c = globalThis.__KORVANEL_PAGE_CANVAS__;
      return { downs: globalThis.__E2E_PAGE_DOWNS__, index: Number(s.currentPageId.split(":")[1]), shown: c.shownPage() === s.currentPageId && !c.isLoading() };`);
    if (turned.shown && turned.index === turned.downs) break;
  }
  check("Page Down held: one page a key, and the last page turned to is the one shown", turned.downs > 3 && turned.index === turned.downs && turned.shown, JSON.stringify(turned));

  // The More menu by keys: the help guide, then the export dialog; each gives the keyboard back to
  // "More" (the menu's item that opened it went with the menu).
  check("Shift+Tab reaches More", await pressTo("More", "shift+Tab"), JSON.stringify(await focused()));
  const fromMore = async (item, shown) => {
    await key("Return");
    await until(app, `return document.activeElement?.closest('[role="menu"]') != null`, "the menu");
    check(`More menu: Down reaches ${item}`, await pressTo(item, "Down", 16), JSON.stringify(await focused()));
    await key("Return");
    await until(app, shown, item);
  };
  await fromMore("Help Guide", `return !!document.querySelector('[data-testid="help-guide"]')`);
  await key("Escape");
  const afterHelp = await settledFocus(`return !document.querySelector('[data-testid="help-guide"]')`);
  check("help guide: closed with Escape, it gives the keyboard back to the menu's button", afterHelp.name === "More" && afterHelp.shown, JSON.stringify(afterHelp));
  await fromMore("Export PDF", `return [...document.querySelectorAll('[role="dialog"] button')].some((b) => b.textContent.trim() === "Export")`);
  check("export dialog: Tab reaches Export", await pressTo("Export", "Tab", 8), JSON.stringify(await focused()));
  await key("Return");
  const afterExport = await settledFocus(`return !document.querySelector('[role="dialog"]')`);
  check("export dialog: done, it gives the keyboard back to the menu's button", afterExport.name === "More" && afterExport.shown, JSON.stringify(afterExport));
  const written = await until(app, `return [...document.querySelectorAll('[data-sonner-toast]')].map((t) => t.textContent).join("|") || null;`, "the export's toast", [], 60000).catch(() => "");
  check("export dialog: the marked-up PDF is written", written.includes("Export successful!") && execFileSync("head", ["-c", "5", exported], { encoding: "utf8" }) === "%PDF-", written);

  // The estimate wizard opened from its view by keys and left with Escape.
  check("Shift+Tab reaches the rail's Estimates", await pressTo("Estimates", "shift+Tab"), JSON.stringify(await focused()));
  await key("Return");
  check("Tab reaches Prepare Estimate/Quote", await pressTo("Prepare Estimate/Quote", "Tab"), JSON.stringify(await focused()));
  await key("Return");
  await until(app, `return !!document.querySelector('[aria-label="Company Name"]')`, "the wizard");
  await key("Escape");
  const afterWizard = await settledFocus(`return !document.querySelector('[role="dialog"]')`);
  check("estimate wizard: Escape gives the keyboard back to Prepare Estimate/Quote", afterWizard.name === "Prepare Estimate/Quote" && afterWizard.shown, JSON.stringify(afterWizard));

  // Ctrl+F, a word, Escape: the search field closes and the keyboard is back where it was.
  await key("ctrl+f");
  await until(app, `return document.activeElement?.getAttribute("aria-label") === "Search document"`, "the search field");
  await key("S", "h", "e", "e", "t", "Escape");
  const afterSearch = await settledFocus(`return !document.querySelector('[data-testid="search-panel"]')`);
  check("search: Escape closes the field and gives the keyboard back to Prepare Estimate/Quote", afterSearch.name === "Prepare Estimate/Quote" && afterSearch.shown, JSON.stringify(afterSearch));

  // A page renamed: double-click (no key renames), a dead key typed, Enter; the row keeps the keyboard.
  const renameRow = async (index) => {
    const at = await app.script(`const s = globalThis.__KORVANEL_STORE__.getState();
      s.setSidebarView("pages");
      if (s.sidebarCollapsed) s.toggleSidebar();
      const rows = () => document.querySelectorAll('[data-testid="pages-view"] .kv-page-button');
      for (const end = Date.now() + 10000; Date.now() < end && rows().length <= arguments[0]; ) await new Promise((r) => setTimeout(r, 50));
      const b = rows()[arguments[0]];
      b.scrollIntoView({ block: "center" });
      const r = b.getBoundingClientRect();
      return [r.left + r.width / 2, r.top + r.height / 2];`, index);
    xdotool("mousemove", "--sync", win.X + Math.round(at[0]), win.Y + Math.round(at[1]));
    xdotool("click", "--repeat", 2, "--delay", 80, 1);
    await until(app, `return document.activeElement?.getAttribute("aria-label") === "New name"`, "the rename field");
    await key("ctrl+a");
  };
  const pageName = (index) => app.sync(`return document.querySelectorAll('[data-testid="pages-view"] .kv-page-button')[arguments[0]]?.textContent;`, [index]);
  await renameRow(0);
  await key("B", "dead_acute", "e", "t", "o", "n", "Return");
  const afterRename = await settledFocus(`return !document.querySelector('[aria-label="New name"]')`);
  check("rename: a dead key in the name gives Béton", (await pageName(0)) === "Béton", await pageName(0));
  check("rename: Enter gives the keyboard back to the renamed page's row", afterRename.name === "Béton" && afterRename.shown, JSON.stringify(afterRename));

  // Its delete button by Tab (shown while the row holds the keyboard); Escape in the question keeps
  // the page, and the keyboard goes back to the row, the button being hidden again.
  xdotool("mousemove", "--sync", win.X + 900, win.Y + 400);
  check("Tab reaches the renamed row's Delete page", await pressTo("Delete page", "Tab", 2), JSON.stringify(await focused()));
  await key("Return");
  await until(app, `return !!document.querySelector('[role="dialog"], [role="alertdialog"]')`, "the question");
  await key("Escape");
  const afterAsk = await settledFocus(`return !document.querySelector('[role="dialog"], [role="alertdialog"]')`);
  check("delete page: Escape keeps the page and gives the keyboard back to its row", (await pageName(0)) === "Béton" && afterAsk.name === "Béton" && afterAsk.shown, JSON.stringify(afterAsk));

  // Chinese text with no input method: typed into one name, copied, pasted into the next one.
  await renameRow(1);
  xdotool("type", "--delay", 80, "东京站");
  await key("ctrl+a", "ctrl+c", "Escape");
  await settledFocus(`return !document.querySelector('[aria-label="New name"]')`);
  await renameRow(2);
  await key("ctrl+v", "Return");
  await settledFocus(`return !document.querySelector('[aria-label="New name"]')`);
  check("rename: pasted Chinese text names the page, and Escape left the other as it was", (await pageName(2)) === "东京站" && (await pageName(1)) !== "东京站", JSON.stringify([await pageName(1), await pageName(2)]));
});
