import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// Relative asset URLs: the desktop shell serves the build from its own scheme.
export default defineConfig({
  base: "./",
  plugins: [react()],
  server: { port: 1420, strictPort: true, host: "127.0.0.1" },
  build: {
    outDir: process.env.KORVANEL_DIST_DIR ?? "dist",
    emptyOutDir: true,
    chunkSizeWarningLimit: 4096,
  },
  test: {
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
    environment: "node",
  },
});
