import { defineConfig } from "vitest/config";
import type { Plugin } from "vite";
import react from "@vitejs/plugin-react";
import { fileURLToPath } from "node:url";
import { firstScreenMarkup } from "./src/prerender/prerenderPlugin.ts";

const page = (name: string) => fileURLToPath(new URL(name, import.meta.url));

// The main window's text face (Geist, Latin) is asked for with the page, so it has arrived by the
// first style pass instead of being found there: the first frame is drawn in it, not in a fallback
// that the next frame replaces. A build without that file fails rather than losing the preload.
const firstFace = /^assets\/geist-latin-wght-normal-[^/]*\.woff2$/;
function preloadFirstFace(): Plugin {
  return {
    name: "korvanel-preload-first-face",
    transformIndexHtml: {
      order: "post",
      handler(_html, { bundle, filename }) {
        if (!bundle || !filename.endsWith("/index.html")) return [];
        const face = Object.keys(bundle).find((name) => firstFace.test(name));
        if (!face) throw new Error("the Latin Geist face is not in the build");
        return [{ tag: "link", attrs: { rel: "preload", as: "font", type: "font/woff2", crossorigin: true, href: `./${face}` }, injectTo: "head-prepend" }];
      },
    },
  };
}

// Relative asset URLs: the desktop shell serves the build from its own scheme. The canvas demo
// page mounts the page canvas alone for browser tests; the benchmark build adds the pdf.js page.
export default defineConfig({
  base: "./",
  plugins: [react(), preloadFirstFace(), firstScreenMarkup()],
  server: { port: 1420, strictPort: true, host: "127.0.0.1" },
  build: {
    outDir: process.env.KORVANEL_DIST_DIR ?? "dist",
    emptyOutDir: true,
    chunkSizeWarningLimit: 4096,
    rollupOptions: {
      input: {
        main: page("index.html"),
        canvasDemo: page("canvas-demo.html"),
        ...(process.env.KORVANEL_BENCH_PAGES ? { pdfjsBench: page("bench/pdfjs-bench.html") } : {}),
      },
    },
  },
  test: {
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
    environment: "node",
  },
});
