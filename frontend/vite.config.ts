import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { fileURLToPath } from "node:url";

const page = (name: string) => fileURLToPath(new URL(name, import.meta.url));

// Relative asset URLs: the desktop shell serves the build from its own scheme. The canvas demo
// page mounts the page canvas alone for browser tests; the benchmark build adds the pdf.js page.
export default defineConfig({
  base: "./",
  plugins: [react()],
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
