// Screenshots of the large pages against a large cluster, light and dark, to look at what an
// operator of a big cluster sees.
//
//   node bench/scale/screenshots.mjs [--nodes 1000] [--pages /browser-pool,/nodes,/nodes/fleet]
//
// Needs the same simulator and console as scaleBench.mjs (TARVEL_SIM_BIN, TARVEL_BENCH_CONSOLE_DIR).
// The pictures go to test-output/scale-shots/<page>-<theme>.png.
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { parseArgs } from "node:util";
import { chromium } from "playwright-core";
import { signInAsDemoAdmin } from "../lib/signIn.mjs";
import { repoRoot, startSimulator } from "../lib/simulator.mjs";

const { values } = parseArgs({
  options: {
    nodes: { type: "string", default: "1000" },
    pages: { type: "string", default: "/browser-pool,/nodes,/nodes/fleet" },
  },
});
const outDir = path.join(repoRoot, "test-output/scale-shots");
await mkdir(outDir, { recursive: true });

const sim = await startSimulator(["--scenario", "large", "--nodes", values.nodes]);
const browser = await chromium.launch({ executablePath: "/usr/bin/chromium" });
try {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  const page = await context.newPage();
  await signInAsDemoAdmin(page, sim.baseUrl);
  for (const route of values.pages.split(",")) {
    for (const theme of ["light", "dark"]) {
      await page.emulateMedia({ colorScheme: theme });
      await page.goto(`${sim.baseUrl}${route}`);
      await page.locator("main h1").first().waitFor();
      // Until no region is still loading, then two more refreshes' worth of settling.
      await page.waitForFunction(() => !document.querySelector("main [aria-busy='true']"), null, { timeout: 30_000 });
      await page.waitForTimeout(1500);
      const file = path.join(outDir, `${route.replace(/^\//, "").replaceAll("/", "-") || "dashboard"}-${theme}.png`);
      await page.screenshot({ path: file });
      console.log(file);
    }
  }
} finally {
  await browser.close();
  sim.child.kill();
}
