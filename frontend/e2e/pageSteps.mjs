// Steps the browser tests take on the main window: waiting for a condition, for the page to show,
// and clicking world points through the canvas's view.
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Reads `read()` until `ok` holds for its answer or `ms` pass; answers the last value read. A loaded
 * machine does everything late, so a test waits for the state it checks rather than a fixed time. */
export async function settle(read, ok, ms = 30000) {
  let value = await read();
  for (const end = Date.now() + ms; Date.now() < end && !ok(value); await sleep(50)) value = await read();
  return value;
}

export async function waitFor(page, fn, arg, what, timeout = 30000) {
  try {
    await page.waitForFunction(fn, arg, { timeout, polling: 50 });
  } catch {
    throw new Error(`timed out waiting for ${what}`);
  }
}

/** The page's loaded, fitted and idle. */
export async function pageShown(page) {
  await waitFor(page, () => {
    const c = globalThis.__KORVANEL_PAGE_CANVAS__;
    return c && c.shownPage() === globalThis.__KORVANEL_STORE__.getState().currentPageId && !c.isLoading();
  }, null, "the page to show");
  await sleep(100);
}

const devtools = new WeakMap();

/**
 * A quick tap of a letter key as a keyboard sends it: the press and the release stamped 50 ms
 * apart and sent together. Playwright's press sends the release only once the page has handled
 * the press, so on a loaded machine its events reach the page stamped as a hold.
 */
export async function tapLetter(page, letter) {
  if (!devtools.has(page)) devtools.set(page, page.context().newCDPSession(page));
  const session = await devtools.get(page);
  const key = { key: letter, code: `Key${letter.toUpperCase()}`, windowsVirtualKeyCode: letter.toUpperCase().charCodeAt(0) };
  const at = Date.now() / 1000;
  await Promise.all([
    session.send("Input.dispatchKeyEvent", { type: "keyDown", ...key, text: letter, unmodifiedText: letter, timestamp: at }),
    session.send("Input.dispatchKeyEvent", { type: "keyUp", ...key, timestamp: at + 0.05 }),
  ]);
}

/** Clicks at world points through the canvas's current view. */
export async function clickWorld(page, points, options = {}) {
  const { view, box } = await page.evaluate(() => {
    const r = document.querySelector('[data-testid="page-surface"]').getBoundingClientRect();
    return { view: globalThis.__KORVANEL_PAGE_CANVAS__.getView(), box: { x: r.left, y: r.top } };
  });
  for (const [wx, wy] of points) {
    const x = box.x + wx * view.scale + view.x;
    const y = box.y + wy * view.scale + view.y;
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.up();
    if (options.gap) await sleep(options.gap);
  }
}

/** The dev host answers no file dialog: the page's save dialogs answer `saveDir` joined with the
 * proposed name, its open dialogs the page's `__E2E_OPEN_PATH__` (none while unset). */
export function answerFileDialogs(page, saveDir) {
  return page.evaluate((out) => {
    const shell = globalThis.__KORVANEL_SHELL__;
    const inner = shell.transport();
    shell.setTransport({
      kind: inner.kind,
      label: inner.label,
      startEvents: (deliver) => inner.startEvents(deliver),
      schemeUrl: (route, platform) => inner.schemeUrl(route, platform),
      invoke(command, argsJson) {
        if (command === "plugin:dialog|save") return Promise.resolve(JSON.stringify(`${out}/${JSON.parse(argsJson).defaultPath}`));
        if (command === "plugin:dialog|open") return Promise.resolve(JSON.stringify(globalThis.__E2E_OPEN_PATH__ ?? null));
        return inner.invoke(command, argsJson);
      },
    });
  }, saveDir);
}

/** Records, in the page's `__E2E_ANSWERED__`, every answered call of the named commands as
 * {command, args}, so that a test waits for the call it relies on instead of a guessed time. */
export function recordAnswers(page, commands) {
  return page.evaluate((names) => {
    const shell = globalThis.__KORVANEL_SHELL__;
    const inner = shell.transport();
    const answered = (globalThis.__E2E_ANSWERED__ ??= []);
    shell.setTransport({
      kind: inner.kind,
      label: inner.label,
      startEvents: (deliver) => inner.startEvents(deliver),
      schemeUrl: (route, platform) => inner.schemeUrl(route, platform),
      async invoke(command, argsJson) {
        const answer = await inner.invoke(command, argsJson);
        if (names.includes(command)) answered.push({ command, args: JSON.parse(argsJson) });
        return answer;
      },
    });
  }, commands);
}

/** Opens the project file and waits while its first PDF is still opening (the PDFs open after the
 * project is shown): its id, file, first PDF and that PDF's open state. */
export function openProjectFile(page, file) {
  return page.evaluate(async (f) => {
    const s = () => globalThis.__KORVANEL_STORE__.getState();
    await s().openProjectByPath(f);
    const p = s().currentProject;
    const state = () => s().pdfOpenStates[p?.pdfs[0]?.id];
    for (let i = 0; i < 200 && state() === "opening"; i++) await new Promise((r) => setTimeout(r, 25));
    return { id: p?.id, path: s().projectFilePath, pdf: p?.pdfs[0], state: state() };
  }, file);
}

/**
 * Page script (a statement list) that sends the shell's commands through `invoke`, the text of a
 * function (command, JSON arguments, the transport it replaces) answering the JSON text of the answer.
 */
export function throughInvoke(invoke) {
  return `{
  const shell = globalThis.__KORVANEL_SHELL__;
  const inner = shell.transport();
  const invoke = ${invoke};
  shell.setTransport({
    kind: inner.kind, label: inner.label,
    startEvents: (d) => inner.startEvents(d),
    schemeUrl: (r, p) => inner.schemeUrl(r, p),
    invoke: (c, a) => invoke(c, a, inner),
  });
}`;
}
