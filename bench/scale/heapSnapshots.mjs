// Heap snapshots of one page of the console left open against the large cluster, to find what
// its heap keeps gaining (compare two of them with bench/scale/heapCompare.mjs).
//
//   node bench/scale/heapSnapshots.mjs [--page /browser-pool] [--at 1,9] [--scenario large]
//                                      [--out-dir test-output/heap]
//
// Signs in as demo / admin, opens the page by a full load and, at each of the given minutes
// after it showed content, writes `<out-dir>/<page>-<minute>.heapsnapshot` (a snapshot collects
// the garbage first) and prints the heap's used size. Needs the same simulator and built console
// as bench/scale/scaleBench.mjs (bench/scale/run builds both).
import { createWriteStream } from "node:fs";
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { parseArgs } from "node:util";
import { chromium } from "playwright-core";
import { signInAsDemoAdmin } from "../lib/signIn.mjs";
import { repoRoot, startSimulator } from "../lib/simulator.mjs";
import { installPageProbe } from "./pageProbe.mjs";

const { values } = parseArgs({
  options: {
    page: { type: "string", default: "/browser-pool" },
    at: { type: "string", default: "1,9" },
    scenario: { type: "string", default: "large" },
    "out-dir": { type: "string", default: path.join(repoRoot, "test-output/heap") },
  },
});
const minutes = values.at.split(",").map(Number);
const name = values.page.replace(/^\//, "").replace(/\W+/g, "-") || "home";

async function writeSnapshot(cdp, file) {
  const out = createWriteStream(file);
  const onChunk = ({ chunk }) => out.write(chunk);
  cdp.on("HeapProfiler.addHeapSnapshotChunk", onChunk);
  await cdp.send("HeapProfiler.takeHeapSnapshot", { reportProgress: false });
  cdp.off("HeapProfiler.addHeapSnapshotChunk", onChunk);
  await new Promise((resolve, reject) => out.end((error) => (error ? reject(error) : resolve())));
}

await mkdir(values["out-dir"], { recursive: true });
const sim = await startSimulator(["--scenario", values.scenario]);
const browser = await chromium.launch({ executablePath: process.env.TARVEL_CHROMIUM || "/usr/bin/chromium", args: ["--no-sandbox", "--disable-gpu"] });
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 }, locale: "zh-CN" });
  page.setDefaultTimeout(60_000);
  await signInAsDemoAdmin(page, sim.baseUrl);
  await page.addInitScript(installPageProbe);
  await page.goto(`${sim.baseUrl}${values.page}`);
  await page.waitForFunction(() => window.__scaleProbe?.contentAt != null, null, { timeout: 60_000, polling: 100 });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("HeapProfiler.enable");
  const openedAt = Date.now();
  for (const minute of minutes) {
    await page.waitForTimeout(Math.max(0, openedAt + minute * 60_000 - Date.now()));
    const file = path.join(values["out-dir"], `${name}-${minute}.heapsnapshot`);
    await writeSnapshot(cdp, file);
    const { usedSize } = await cdp.send("Runtime.getHeapUsage");
    console.log(`${values.page}, minute ${minute}: ${(usedSize / 1048576).toFixed(2)} MiB used after the snapshot, ${file}`);
  }
} finally {
  await browser.close();
  sim.child.kill("SIGTERM");
}
