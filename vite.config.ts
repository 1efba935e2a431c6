import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { deferredRipple } from "./console/bundling/deferredRipple.ts";
import { splitToolkitStyles } from "./console/bundling/splitToolkitStyles.ts";
import { toastAnimationFeatures } from "./console/bundling/toastAnimationFeatures.ts";

const repoRoot = fileURLToPath(new URL(".", import.meta.url));
const consoleFile = (path: string) => fileURLToPath(new URL(`./console/${path}`, import.meta.url));

// The console lives in console/ and builds into console/dist, which the desktop
// program embeds and the simulator serves. Build settings (VITE_*) are read from
// the repository root so one .env serves every tool.
export default defineConfig({
  root: fileURLToPath(new URL("./console", import.meta.url)),
  envDir: repoRoot,
  base: "/",
  plugins: [
    react(),
    tailwindcss(),
    splitToolkitStyles(),
    toastAnimationFeatures(consoleFile("frame/ui/toastAnimation.ts")),
    deferredRipple(consoleFile("frame/ui/deferredRipple.tsx"), [consoleFile("frame/ui/toolkitRipple.ts")]),
  ],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    sourcemap: false,
    // The size report (scripts/console-size-report.mjs) follows the chunks of each route through it.
    manifest: true,
    chunkSizeWarningLimit: 500,
    rolldownOptions: {
      output: {
        codeSplitting: {
          groups: [
            // React itself changes least often and is needed by every screen: its own chunk,
            // fetched beside the entry, keeps each chunk small and stays cached across updates.
            { name: "react", test: /[\\/]node_modules[\\/](react|react-dom|scheduler)[\\/]/, priority: 1 },
          ],
        },
      },
    },
  },
  server: { port: 5173, strictPort: false },
});
