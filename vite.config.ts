import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { toastAnimationFeatures } from "./console/bundling/toastAnimationFeatures.ts";

const repoRoot = fileURLToPath(new URL(".", import.meta.url));

// The console lives in console/ and builds into console/dist, which the desktop
// program embeds and the simulator serves. Build settings (VITE_*) are read from
// the repository root so one .env serves every tool.
export default defineConfig({
  root: fileURLToPath(new URL("./console", import.meta.url)),
  envDir: repoRoot,
  base: "/",
  plugins: [react(), tailwindcss(), toastAnimationFeatures(fileURLToPath(new URL("./console/frame/ui/toastAnimation.ts", import.meta.url)))],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    sourcemap: false,
    // The size report (scripts/console-size-report.mjs) follows the chunks of each route through it.
    manifest: true,
    chunkSizeWarningLimit: 500,
    rolldownOptions: {
      // The toolkit defines every component's styles with tailwind-variants' tv() at the top of
      // one shared module; marked pure, the styles of components we never use are left out.
      treeshake: { manualPureFunctions: ["tv"] },
    },
  },
  server: { port: 5173, strictPort: false },
});
