import { defineConfig } from "vitest/config";

// Browser tests: real Chromium against the real simulator serving console/dist.
// One file at a time: the machine is small and every file starts its own simulator.
export default defineConfig({
  test: {
    environment: "node",
    include: ["tests/e2e/**/*.test.ts"],
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 120_000,
  },
});
