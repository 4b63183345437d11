// The estimate wizard's tax rate typed with real keys (xdotool, under xvfb-run): a rate that
// begins with "0" keeps every digit typed, and a negative rate is stored as no rate. The rate
// confirmed with "Continue" is read back from the settings store.
//   node e2e/wizard_typing_window.e2e.mjs <korvanel> <fixture folder>
import { clickTaken, keysTaken, runWindowTest, until, windowGeometry, windowsNamed, xdotool } from "./webdriver.mjs";

const TAX = '[aria-label="Standard Tax Rate (%)"]';
const CLICK_BUTTON = `const b = [...document.querySelectorAll("button")].find((e) => e.textContent.trim() === arguments[0]);
  return !!b && !b.disabled && (b.click(), true);`;

await runWindowTest("wizard typing window", "<korvanel> [fixtures]", async ({ app, check }) => {
  const win = windowGeometry(windowsNamed("^Korvanel$")[0]);
  await app.script(`const s = globalThis.__KORVANEL_STORE__.getState();
    s.createProject("Tax Typing");
    s.setSidebarView("estimates");
    return true;`);

  for (const { typed, shown, stored } of [
    { typed: "0.05", shown: "0.05", stored: "0.05" },
    { typed: "8.25", shown: "8.25", stored: "8.25" },
    { typed: "-5", shown: "-5", stored: "0" },
  ]) {
    await until(app, CLICK_BUTTON, "the wizard button", ["Prepare Estimate/Quote"]);
    const step = await until(app, `return document.querySelector(arguments[0]) ? 1 : document.querySelector('[aria-label="Estimate #"]') ? 2 : null;`, "the wizard", [TAX]);
    if (step === 2) await until(app, CLICK_BUTTON, "Back", ["Back"]);
    await until(app, `const el = document.querySelector('[aria-label="Company Name"]'); if (!el) return null;
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(el, "Typing Builders");
      el.dispatchEvent(new Event("input", { bubbles: true }));
      return true;`, "the company name");
    const at = await until(app, `const b = document.querySelector(arguments[0])?.getBoundingClientRect(); return b && [b.left + b.width / 2, b.top + b.height / 2];`, "the tax field", [TAX]);
    await clickTaken(app.sync, [win.X + at[0], win.Y + at[1]], "the tax field");
    await keysTaken(app.sync, "ctrl+a", "BackSpace");
    await keysTaken(app.sync, ...[...typed].map((c) => ({ ".": "period", "-": "minus" })[c] ?? c));
    const field = await app.sync(`return document.querySelector(arguments[0]).value;`, [TAX]);
    await until(app, CLICK_BUTTON, "Continue", ["Continue"]);
    await until(app, `return !!document.querySelector('[aria-label="Estimate #"]')`, "the job step");
    // The defaults are written while the job step opens: the stored rate is polled for.
    const saved = await app.script(`for (let i = 0; i < 100; i++) {
        const all = await globalThis.__KORVANEL_SHELL__.invoke("get_all_settings", {});
        const rate = (typeof all === "string" ? JSON.parse(all) : all)["est.co.tax"];
        if (rate === arguments[0]) return rate;
        if (i === 99) return rate ?? null;
        await new Promise((r) => setTimeout(r, 50));
      }`, stored);
    check(`tax rate typed "${typed}": the field shows "${shown}" and "${stored}" is stored`, field === shown && saved === stored, JSON.stringify({ field, saved }));
    await keysTaken(app.sync, "Escape");
    await until(app, `return !document.querySelector('[data-testid="estimate-wizard"]')`, "the wizard to close");
  }
});
