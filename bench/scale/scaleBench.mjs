// Every page of the console at cluster scale, in Chromium.
//
//   node bench/scale/scaleBench.mjs [--scenario large] [--nodes N] [--event-rate E] [--pages /,/browser-pool]
//                                   [--open-seconds 20] [--pool-heap-minutes 10] [--heap-page /browser-pool]
//
// Signs in as demo / admin at 1440 × 900, then opens each page by a full load and leaves it
// open. Per page it prints: time to content, the longest main-thread task while opening (until
// content shows, and one more second) and while open, the long-task total, the DOM's element
// count at the end, and the simulator's CPU share and resident memory meanwhile. While the page
// stays open it also reads the main thread's busy time (the engine's own task, script, layout
// and style totals) and counts the page's API answers, so that the cost of staying open, and of
// each refresh, can be compared between cluster sizes. --event-rate sets the demo organisation's
// event rate (events a second) before the first page opens. With
// --pool-heap-minutes, the browser pool (or --heap-page) then stays open that long and its JS
// heap (after a forced collection) is read once a minute.
// Needs TARVEL_SIM_BIN (default build/release/bin/tarvel-core-sim) and a console built with the
// same-origin API base in TARVEL_BENCH_CONSOLE_DIR (default build/console-e2e); bench/scale/run
// builds that console.
import { mkdir, writeFile } from "node:fs/promises";
import path from "node:path";
import { parseArgs } from "node:util";
import { chromium } from "playwright-core";
import { signInAsDemoAdmin } from "../lib/signIn.mjs";
import { repoRoot, startSimulator } from "../lib/simulator.mjs";
import { consolePages } from "./consolePages.mjs";
import { typeIntoFilter } from "./filterTyping.mjs";
import { installPageProbe, summariseBlocking } from "./pageProbe.mjs";
import { processUsage, usageBetween } from "./simulatorUsage.mjs";

const { values } = parseArgs({
  options: {
    scenario: { type: "string", default: "large" },
    nodes: { type: "string" },
    "event-rate": { type: "string" },
    pages: { type: "string" },
    "open-seconds": { type: "string", default: "20" },
    "pool-heap-minutes": { type: "string", default: "0" },
    // Another page to watch the heap of in the same way, e.g. an empty one as a baseline.
    "heap-page": { type: "string", default: "/browser-pool" },
    out: { type: "string", default: path.join(repoRoot, "test-output/bench-scale-chromium.json") },
  },
});
const openMs = Number(values["open-seconds"]) * 1000;
const heapMinutes = Number(values["pool-heap-minutes"]);
const pages = values.pages ? values.pages.split(",") : consolePages();
const simArgs = ["--scenario", values.scenario, ...(values.nodes ? ["--nodes", values.nodes] : [])];
// Opening ends this long after the content shows: the rest of the first render's work.
const SETTLE_MS = 1000;

// The forced collection is a main-thread task of the bench's own; its page-time window is kept
// so that the page's long tasks can be told apart from it.
async function heapMiB(page, cdp, collections) {
  const from = await page.evaluate(() => performance.now());
  await cdp.send("HeapProfiler.collectGarbage");
  const { usedSize } = await cdp.send("Runtime.getHeapUsage");
  collections.push([from, await page.evaluate(() => performance.now())]);
  // Two decimals: a tenth of a MiB is more than 1 % of a page's heap.
  return +(usedSize / 1048576).toFixed(2);
}

// The main thread's busy time so far, in milliseconds, from the engine's own counters.
async function mainThreadMs(cdp) {
  const { metrics } = await cdp.send("Performance.getMetrics");
  const read = (name) => Math.round((metrics.find((m) => m.name === name)?.value ?? 0) * 1000);
  return { task: read("TaskDuration"), script: read("ScriptDuration"), layout: read("LayoutDuration") + read("RecalcStyleDuration") };
}

// Answers of the control plane's API that arrive while the page is open (the event stream aside).
function countApiAnswers(page) {
  const counter = { answers: 0, bytes: 0, counting: false };
  page.on("response", (response) => {
    const url = response.url();
    if (!counter.counting || !url.includes("/api/v1/") || url.includes("/events")) return;
    counter.answers += 1;
    counter.bytes += Number(response.headers()["content-length"] ?? 0);
  });
  return counter;
}

async function measurePage(page, cdp, api, baseUrl, route, simPid) {
  const simBefore = processUsage(simPid);
  const startedAt = Date.now();
  await page.goto(`${baseUrl}${route}`, { waitUntil: "commit" });
  await page.waitForFunction(() => window.__scaleProbe?.contentAt != null, null, { timeout: 30_000, polling: 100 }).catch(() => undefined);
  const contentAt = await page.evaluate(() => window.__scaleProbe.contentAt);
  const openedAt = (contentAt ?? 30_000) + SETTLE_MS;
  const nowInPage = await page.evaluate(() => performance.now());
  await page.waitForTimeout(Math.max(0, openedAt - nowInPage));
  const busyBefore = await mainThreadMs(cdp);
  Object.assign(api, { answers: 0, bytes: 0, counting: true });
  // A quarter of the way in, the operator types into the page's filter, if it has one.
  const typingAt = Date.now() + openMs / 4;
  const stayedUntil = Date.now() + openMs;
  await page.waitForTimeout(openMs / 4);
  const typedFilter = await typeIntoFilter({
    focus: async (name) => {
      const field = page.locator("main").getByLabel(name, { exact: true });
      if ((await field.count()) === 0) return false;
      await field.first().focus();
      return true;
    },
    press: (key) => page.keyboard.press(key),
    read: () => page.evaluate(() => (document.activeElement)?.value ?? null),
  });
  await page.waitForTimeout(Math.max(0, stayedUntil - Date.now()));
  const busyAfter = await mainThreadMs(cdp);
  api.counting = false;
  const probe = await page.evaluate(() => ({ ...window.__scaleProbe, now: performance.now(), dom: document.getElementsByTagName("*").length }));
  const simAfter = processUsage(simPid);
  const opening = summariseBlocking(probe.longTasks, 0, openedAt);
  const open = summariseBlocking(probe.longTasks, openedAt, probe.now);
  return {
    route,
    contentMs: contentAt === null ? null : Math.round(contentAt),
    openingLongestMs: opening.longestMs,
    openLongestMs: open.longestMs,
    longTaskTotalMs: opening.totalMs + open.totalMs,
    openLongTaskMs: open.totalMs,
    domElements: probe.dom,
    // The filter typed into while open ({ name, typed }, from typingAtMs after the navigation), or null.
    typedFilter,
    typingAtMs: typedFilter ? Math.round(typingAt - startedAt) : null,
    // While open: main-thread busy milliseconds per second (all tasks, script, layout and
    // style), and the API answers that arrived (count and bytes).
    openBusyMsPerSecond: {
      task: Math.round((busyAfter.task - busyBefore.task) / (openMs / 1000)),
      script: Math.round((busyAfter.script - busyBefore.script) / (openMs / 1000)),
      layout: Math.round((busyAfter.layout - busyBefore.layout) / (openMs / 1000)),
    },
    openApiAnswers: api.answers,
    openApiBytes: api.bytes,
    worst: [...opening.worst, ...open.worst].sort((a, b) => b[1] - a[1]).slice(0, 3),
    simulator: usageBetween(simBefore, simAfter, (Date.now() - startedAt) / 1000),
  };
}

const sim = await startSimulator(simArgs);
const browser = await chromium.launch({ executablePath: process.env.TARVEL_CHROMIUM || "/usr/bin/chromium", args: ["--no-sandbox", "--disable-gpu"] });
const results = { scenario: values.scenario, nodes: values.nodes ?? null, eventRate: values["event-rate"] ?? null, openSeconds: openMs / 1000, pages: [], poolHeap: null };
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 }, locale: "zh-CN" });
  page.setDefaultTimeout(60_000);
  page.on("dialog", (dialog) => void dialog.dismiss());
  await signInAsDemoAdmin(page, sim.baseUrl);
  await page.addInitScript(installPageProbe);
  if (values["event-rate"]) await sim.control({ eventRate: Number(values["event-rate"]), org: "ent-demo" });
  const pageCdp = await page.context().newCDPSession(page);
  await pageCdp.send("Performance.enable");
  const api = countApiAnswers(page);

  for (const route of pages) {
    const row = await measurePage(page, pageCdp, api, sim.baseUrl, route, sim.child.pid);
    results.pages.push(row);
    console.log(JSON.stringify(row));
  }

  if (heapMinutes > 0) {
    await page.goto(`${sim.baseUrl}${values["heap-page"]}`);
    await page.waitForFunction(() => window.__scaleProbe?.contentAt != null, null, { timeout: 60_000, polling: 100 });
    const cdp = await page.context().newCDPSession(page);
    const openedAt = Date.now();
    const heap = [];
    const collections = [];
    for (let minute = 1; minute <= heapMinutes; minute += 1) {
      await page.waitForTimeout(Math.max(0, openedAt + minute * 60_000 - Date.now()));
      heap.push({ minute, mib: await heapMiB(page, cdp, collections) });
      console.log(`${values["heap-page"]} heap, minute ${minute}: ${heap.at(-1).mib} MiB`);
    }
    const first = heap[0].mib;
    const last = heap.at(-1).mib;
    const probe = await page.evaluate(() => window.__scaleProbe);
    const pageTasks = probe.longTasks.filter((t) => !collections.some(([from, to]) => t.start < to && t.start + t.duration > from));
    const blocking = summariseBlocking(pageTasks, probe.contentAt + SETTLE_MS, Infinity);
    results.poolHeap = {
      page: values["heap-page"],
      minutes: heap,
      growthAfterFirstMinutePercent: +(((last - first) / first) * 100).toFixed(1),
      longestTaskMs: blocking.longestMs,
      worst: blocking.worst,
      longTasks: blocking.count,
    };
    console.log(JSON.stringify(results.poolHeap));
  }
} finally {
  await browser.close();
  sim.child.kill("SIGTERM");
}
await mkdir(path.dirname(values.out), { recursive: true });
await writeFile(values.out, JSON.stringify(results, null, 2));
console.table(results.pages.map(({ simulator, worst: _worst, openBusyMsPerSecond, ...row }) => ({ ...row, openBusyMsPerS: openBusyMsPerSecond.task, simCpuPercent: simulator.cpuPercent, simRssMiB: simulator.rssMiB })));
