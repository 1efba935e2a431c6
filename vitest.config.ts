import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// Unit tests of the console: jsdom, next to the code they prove.
export default defineConfig({
  plugins: [react()],
  test: {
    environment: "jsdom",
    include: ["console/**/*.test.{ts,tsx}"],
    setupFiles: ["console/testing/setupTests.ts"],
    restoreMocks: true,
    unstubGlobals: true,
    unstubEnvs: true,
  },
});
