// Live task queue under load: the simulator's large scenario with a high event rate.
//
//   node bench/queue/queueBench.mjs [--minutes 10] [--burst-seconds 60] [--rate 50]
//
// Measures, with Debian's Chromium driving the built console:
//   - requests per second the queue sends for its task lists during the burst,
//   - the longest main-thread task (PerformanceObserver "longtask") during the burst,
//   - the CPU time the page's renderer process spent during the burst (less sensitive than
//     wall-time figures to other work on the machine),
//   - the JS heap (after a forced collection) once a minute for the whole run.
// Needs TARVEL_SIM_BIN (default build/release/bin/tarvel-core-sim) and a console built with
// the same-origin API base in TARVEL_BENCH_CONSOLE_DIR (default build/console-e2e).
import { mkdir, writeFile } from "node:fs/promises";
import path from "node:path";
import { parseArgs } from "node:util";
import { chromium } from "playwright-core";
import { signInAsDemoAdmin } from "../lib/signIn.mjs";
import { repoRoot, startSimulator } from "../lib/simulator.mjs";

const { values } = parseArgs({
  options: {
    minutes: { type: "string", default: "10" },
    "burst-seconds": { type: "string", default: "60" },
    rate: { type: "string", default: "50" },
  },
});
const totalMs = Number(values.minutes) * 60_000;
const burstMs = Number(values["burst-seconds"]) * 1_000;
const eventRate = Number(values.rate);
const resultFile = path.join(repoRoot, "test-output/bench-queue.json");

// Long tasks are recorded from the first script on, in page time (ms since navigation).
const recordLongTasks = () => {
  window.__longTasks = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.__longTasks.push({ start: entry.startTime, duration: entry.duration });
  }).observe({ type: "longtask", buffered: true });
};

async function rendererCpuSeconds(browserCdp) {
  const { processInfo } = await browserCdp.send("SystemInfo.getProcessInfo");
  return processInfo.filter((p) => p.type === "renderer").reduce((sum, p) => sum + p.cpuTime, 0);
}

async function heapBytes(cdp) {
  await cdp.send("HeapProfiler.collectGarbage");
  const { usedSize } = await cdp.send("Runtime.getHeapUsage");
  return usedSize;
}

const sim = await startSimulator(["--scenario", "large"]);
const browser = await chromium.launch({ executablePath: process.env.TARVEL_CHROMIUM || "/usr/bin/chromium", args: ["--no-sandbox", "--disable-gpu"] });
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 }, locale: "zh-CN" });
  page.setDefaultTimeout(60_000);
  await page.addInitScript(recordLongTasks);
  page.on("dialog", (dialog) => void dialog.dismiss());

  await signInAsDemoAdmin(page, sim.baseUrl);

  const requests = [];
  page.on("request", (request) => {
    const url = new URL(request.url());
    if (url.pathname.endsWith("/buyer/cluster/tasks")) requests.push({ at: Date.now(), query: url.search });
  });
  await page.goto(`${sim.baseUrl}/tasks/live`);
  await page.locator("[data-task-id]").first().waitFor();
  const cdp = await page.context().newCDPSession(page);
  const browserCdp = await browser.newBrowserCDPSession();
  await page.waitForTimeout(5_000);

  const heap = [{ minute: 0, bytes: await heapBytes(cdp) }];
  const startedAt = Date.now();
  const pageStart = await page.evaluate(() => performance.now());
  const cpuAtStart = await rendererCpuSeconds(browserCdp);
  await sim.control({ eventRate, org: "ent-demo" });
  console.log(`burst: ${eventRate} events/s for ${burstMs / 1000} s`);
  await page.waitForTimeout(burstMs);
  const pageBurstEnd = await page.evaluate(() => performance.now());
  const burstCpuSeconds = (await rendererCpuSeconds(browserCdp)) - cpuAtStart;
  const burstRequests = requests.filter((r) => r.at >= startedAt && r.at < startedAt + burstMs);
  const perSecond = new Map();
  for (const r of burstRequests) {
    const second = Math.floor((r.at - startedAt) / 1000);
    perSecond.set(second, (perSecond.get(second) ?? 0) + 1);
  }
  const burstLongTasks = await page.evaluate(
    ([from, to]) => window.__longTasks.filter((t) => t.start >= from && t.start < to),
    [pageStart, pageBurstEnd],
  );
  const stats = await fetch(`${sim.baseUrl}/__sim/stats`, { headers: sim.controlHeaders })
    .then((r) => r.json())
    .catch(() => ({}));
  const burst = {
    eventRate,
    seconds: burstMs / 1000,
    listRequests: burstRequests.length,
    listRequestsPerSecond: +(burstRequests.length / (burstMs / 1000)).toFixed(2),
    busiestSecond: Math.max(0, ...perSecond.values()),
    longTasks: burstLongTasks.length,
    longestTaskMs: Math.round(Math.max(0, ...burstLongTasks.map((t) => t.duration))),
    rendererCpuSeconds: +burstCpuSeconds.toFixed(1),
    simulatorStats: stats,
  };
  console.log(JSON.stringify(burst));

  // Keep the events coming for the rest of the run and watch the heap.
  for (let minute = 1; Date.now() - startedAt < totalMs; minute += 1) {
    const wait = startedAt + minute * 60_000 - Date.now();
    if (wait > 0) await page.waitForTimeout(wait);
    heap.push({ minute, bytes: await heapBytes(cdp) });
    console.log(`minute ${minute}: heap ${(heap.at(-1).bytes / 1048576).toFixed(1)} MiB, rows drawn ${await page.locator("[data-task-id]").count()}`);
  }
  await sim.control({ eventRate: 0, org: "ent-demo" });
  const allLongTasks = await page.evaluate(() => window.__longTasks);
  const result = {
    burst,
    heapMiB: heap.map((h) => ({ minute: h.minute, mib: +(h.bytes / 1048576).toFixed(1) })),
    longestTaskWholeRunMs: Math.round(Math.max(0, ...allLongTasks.map((t) => t.duration))),
    // Where each long task fell, in seconds from the start of the burst (negative: while the
    // page opened), so a start-up task or one of the bench's own forced collections can be told
    // apart from the queue's work.
    longTasksWholeRun: allLongTasks.map((t) => ({ atSeconds: +((t.start - pageStart) / 1000).toFixed(1), ms: Math.round(t.duration) })),
    totalListRequests: requests.length,
    minutes: totalMs / 60_000,
  };
  await mkdir(path.dirname(resultFile), { recursive: true });
  await writeFile(resultFile, JSON.stringify(result, null, 2));
  console.log(JSON.stringify(result, null, 2));
} finally {
  await browser.close();
  sim.child.kill("SIGTERM");
}
