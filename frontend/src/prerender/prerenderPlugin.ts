// Puts the main window's first screen into the built index.html: the markup React renders for it
// (from the real components, by a server build of firstScreen.tsx run in a child process), and the
// inline scripts that give the first frame its theme, keep the input that comes before the
// application's code and start that code once the frame is painted. The markup refers to the
// client build's own asset names.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import react from '@vitejs/plugin-react';
import { build, type Plugin } from 'vite';
import { bodyScript, headScript } from './startScripts.ts';

const here = path.dirname(fileURLToPath(import.meta.url));
const frontendRoot = path.resolve(here, '../..');

/** The first screen's markup, as renderFirstScreen gives it. */
async function renderFirstScreen(): Promise<string> {
  // Inside the front end's folder, so that the server build's bare imports resolve to node_modules.
  const outDir = mkdtempSync(path.join(frontendRoot, 'node_modules', '.first-screen-'));
  try {
    await build({
      configFile: false,
      root: frontendRoot,
      base: './',
      logLevel: 'warn',
      plugins: [react()],
      build: { ssr: path.join(here, 'firstScreen.tsx'), outDir, emptyOutDir: true, rollupOptions: { output: { entryFileNames: 'firstScreen.mjs' } } },
    });
    const entry = pathToFileURL(path.join(outDir, 'firstScreen.mjs')).href;
    const run = `const { renderFirstScreen } = await import(${JSON.stringify(entry)}); process.stdout.write(await renderFirstScreen());`;
    return execFileSync(process.execPath, ['--input-type=module', '-e', run], { encoding: 'utf8', maxBuffer: 64 << 20 });
  } finally {
    rmSync(outDir, { recursive: true, force: true });
  }
}

/** index.html with `markup` in its root and the start scripts around it, the application's code
 * preloaded in place of its script tag (the body script starts it). The static frame carries no
 * test ids: a test that waits for an element by its test id waits for the application's frame, as
 * it did before there was a static one. */
export function withFirstScreen(html: string, markup: string): string {
  const root = '<div id="root"></div>';
  const title = /<title>[^<]*<\/title>/;
  const main = /<script type="module" crossorigin src="([^"]+)"><\/script>/;
  const src = html.match(main)?.[1];
  if (!html.includes(root) || !title.test(html) || !src) throw new Error('index.html has no title, no empty #root or no module script to put the first screen by');
  return (
    html
      // Before the style sheet: an inline script after one waits for it to load.
      .replace(title, (t) => `${t}\n    <script>${headScript}</script>`)
      .replace(main, () => `<link rel="modulepreload" crossorigin href="${src}">`)
      .replace(root, () => `<div id="root">${markup.replace(/ data-testid="[^"]*"/g, '')}</div><script>${bodyScript(src)}</script>`)
  );
}

export function firstScreenMarkup(): Plugin {
  let markup: Promise<string> | null = null;
  return {
    name: 'korvanel-first-screen',
    apply: (config) => !config.build?.ssr,
    buildStart() {
      // Rendered beside the client build, which it does not depend on.
      markup ??= renderFirstScreen();
    },
    transformIndexHtml: {
      order: 'post',
      async handler(html, { bundle, filename }) {
        if (!bundle || !filename.endsWith('/index.html') || path.dirname(filename) !== frontendRoot) return html;
        return withFirstScreen(html, await markup!);
      },
    },
  };
}
