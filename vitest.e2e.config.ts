import { configDefaults, defineConfig } from "vitest/config";

// Browser tests: real Chromium against the real simulator serving console/dist. Every file starts
// its own simulator on a free port, so files can run side by side; most of their time is waiting
// on the browser and the simulator's clock. The test stage runs them in two groups
// (TARVEL_E2E_GROUP): "shared", two files at a time, then "alone", the files that measure the
// page's main thread and need the machine to themselves. Without the variable every file runs,
// one at a time.
const aloneFiles = ["tests/e2e/cluster/poolAtScale.test.ts"];
const group = process.env.TARVEL_E2E_GROUP;

export default defineConfig({
  test: {
    environment: "node",
    include: group === "alone" ? aloneFiles : ["tests/e2e/**/*.test.ts"],
    exclude: [...configDefaults.exclude, ...(group === "shared" ? aloneFiles : [])],
    fileParallelism: group === "shared",
    maxWorkers: group === "shared" ? 2 : 1,
    testTimeout: 60_000,
    hookTimeout: 120_000,
  },
});
