import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

const repoRoot = fileURLToPath(new URL(".", import.meta.url));

// The console lives in console/ and builds into console/dist, which the desktop
// program embeds and the simulator serves. Build settings (VITE_*) are read from
// the repository root so one .env serves every tool.
export default defineConfig({
  root: fileURLToPath(new URL("./console", import.meta.url)),
  envDir: repoRoot,
  base: "/",
  plugins: [react(), tailwindcss()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    sourcemap: false,
    chunkSizeWarningLimit: 1024,
  },
  server: { port: 5173, strictPort: false },
});
