// What opening a large page and each of its refreshes cost the main thread, at several cluster
// sizes, in Chromium: the curve that shows whether that cost follows the size of the cluster or
// only what changed and what is on screen.
//
//   node bench/scale/refreshCost.mjs [--nodes 100,1000,5000] [--refreshes 3] [--out file.json]
//
// For each size it starts the simulator's large scenario with that many nodes, signs in as
// demo / admin at 1440 × 900 and opens each page below by a full load. It reads the main
// thread's busy time from the engine's own counters (Performance.getMetrics: tasks in all, and
// script) four times a second while the page stays open, and notes when each answer of the
// page's list route arrives. Per page it reports:
//   - opening: busy milliseconds from the navigation until one second after the content showed
//     (the console's own start included: compare the empty page measured first);
//   - per refresh: busy milliseconds in the 2 s after a list answer arrived, less what an empty
//     page (the frame with its event stream, nothing else) spends in 2 s, as the median over the
//     refreshes seen, with the answer's size;
//   - the longest main-thread task in those windows (Long Tasks API).
// The VM operations page reads its list once, when it opens; its opening is its refresh.
// Needs TARVEL_SIM_BIN and a console built with the same-origin API base in
// TARVEL_BENCH_CONSOLE_DIR, as the other scale benches (bench/scale/run --refresh-cost builds both).
import { mkdir, writeFile } from "node:fs/promises";
import path from "node:path";
import { parseArgs } from "node:util";
import { chromium } from "playwright-core";
import { signInAsDemoAdmin } from "../lib/signIn.mjs";
import { repoRoot, startSimulator } from "../lib/simulator.mjs";
import { installPageProbe } from "./pageProbe.mjs";

const { values } = parseArgs({
  options: {
    nodes: { type: "string", default: "100,1000,5000" },
    refreshes: { type: "string", default: "3" },
    out: { type: "string", default: path.join(repoRoot, "test-output/bench-refresh-cost.json") },
  },
});
const sizes = values.nodes.split(",").map(Number);
const wantedRefreshes = Number(values.refreshes);

// Each page's list route and how often the page reads it by itself (ms; 0: only when opened).
const PAGES = [
  { route: "/cluster/proxies", list: null, everyMs: 0 },
  { route: "/nodes", list: /\/buyer\/cluster\/nodes(\?|$)/, everyMs: 8_000 },
  { route: "/nodes/fleet", list: /\/buyer\/cluster\/vm-fleet$/, everyMs: 15_000 },
  { route: "/browser-pool", list: /\/buyer\/cluster\/browser-pool$/, everyMs: 3_000 },
  { route: "/cluster/capacity", list: /\/buyer\/cluster\/nodes\/scores$/, everyMs: 60_000 },
  { route: "/platform/vm-ops", list: /\/platform\/vm-ops\/vms/, everyMs: 0 },
];
const WINDOW_MS = 2_000;
const SAMPLE_MS = 250;
const SETTLE_MS = 1_000;

const median = (xs) => {
  if (xs.length === 0) return null;
  const sorted = [...xs].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

async function busyMs(cdp) {
  const { metrics } = await cdp.send("Performance.getMetrics");
  const read = (name) => (metrics.find((m) => m.name === name)?.value ?? 0) * 1000;
  return { task: read("TaskDuration"), script: read("ScriptDuration") };
}

// Busy time between two page times, read off the samples (linear between neighbours).
function busyBetween(samples, from, to) {
  const at = (t) => {
    const after = samples.findIndex((s) => s.t >= t);
    if (after <= 0) return after === 0 ? samples[0] : samples.at(-1);
    const [a, b] = [samples[after - 1], samples[after]];
    const k = (t - a.t) / (b.t - a.t);
    return { task: a.task + k * (b.task - a.task), script: a.script + k * (b.script - a.script) };
  };
  const [x, y] = [at(from), at(to)];
  return { task: y.task - x.task, script: y.script - x.script };
}

async function measurePage(page, cdp, baseUrl, watched, frameBaseline) {
  const answers = [];
  const onResponse = async (response) => {
    if (!watched.list?.test(new URL(response.url()).pathname + new URL(response.url()).search)) return;
    const t = await page.evaluate(() => performance.now()).catch(() => null);
    const bytes = Number(response.headers()["content-length"] ?? 0);
    if (t !== null) answers.push({ t, bytes });
  };
  page.on("response", onResponse);
  try {
    await page.goto(`${baseUrl}${watched.route}`, { waitUntil: "commit" });
    await page.waitForFunction(() => window.__scaleProbe?.contentAt != null, null, { timeout: 60_000, polling: 100 });
    const contentAt = await page.evaluate(() => window.__scaleProbe.contentAt);
    await page.waitForTimeout(Math.max(0, contentAt + SETTLE_MS - (await page.evaluate(() => performance.now()))));
    const opening = await busyMs(cdp);
    const openedAt = await page.evaluate(() => performance.now());

    // Stay open until enough refreshes have been seen and each had its window, sampling the
    // counters meanwhile; a page that reads its list only when it opens stays 10 s for the baseline.
    const stayMs = watched.everyMs ? watched.everyMs * wantedRefreshes + WINDOW_MS + 1_000 : 10_000;
    const samples = [{ t: openedAt, ...opening }];
    while ((await page.evaluate(() => performance.now())) < openedAt + stayMs) {
      await page.waitForTimeout(SAMPLE_MS);
      const [t, busy] = await Promise.all([page.evaluate(() => performance.now()), busyMs(cdp)]);
      samples.push({ t, ...busy });
    }
    const end = samples.at(-1).t;
    const refreshes = answers.filter((a) => a.t > openedAt && a.t + WINDOW_MS <= end);
    // Windows with no answer in them or in the second before: the page's cost of just being open.
    const quiet = [];
    for (let from = openedAt; from + WINDOW_MS <= end; from += WINDOW_MS / 2) {
      if (!answers.some((a) => a.t > from - 1_000 && a.t < from + WINDOW_MS)) quiet.push(busyBetween(samples, from, from + WINDOW_MS).task);
    }
    const quietMs = median(quiet);
    const perRefresh = refreshes.map((a) => busyBetween(samples, a.t, a.t + WINDOW_MS));
    const { longTasks } = await page.evaluate(() => window.__scaleProbe);
    const longestIn = (from, to) => Math.round(Math.max(0, ...longTasks.filter((t) => t.start >= from && t.start < to).map((t) => t.duration)));
    return {
      route: watched.route,
      contentMs: Math.round(contentAt),
      openingBusyMs: Math.round(opening.task),
      openingScriptMs: Math.round(opening.script),
      openingLongestTaskMs: longestIn(0, openedAt),
      refreshes: perRefresh.length,
      refreshBusyMs: perRefresh.length ? Math.round(median(perRefresh.map((r) => r.task)) - (frameBaseline ?? 0)) : null,
      refreshScriptMs: perRefresh.length ? Math.round(median(perRefresh.map((r) => r.script))) : null,
      quietBusyMsPer2s: quietMs === null ? null : Math.round(quietMs),
      refreshLongestTaskMs: Math.max(0, ...refreshes.map((a) => longestIn(a.t, a.t + WINDOW_MS))),
      answerBytes: median(refreshes.map((a) => a.bytes)) ?? answers[0]?.bytes ?? null,
    };
  } finally {
    page.off("response", onResponse);
  }
}

const results = { refreshWindowMs: WINDOW_MS, sizes: [] };
const browser = await chromium.launch({ executablePath: process.env.TARVEL_CHROMIUM || "/usr/bin/chromium", args: ["--no-sandbox", "--disable-gpu"] });
try {
  for (const nodes of sizes) {
    const sim = await startSimulator(["--scenario", "large", "--nodes", String(nodes)]);
    const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, locale: "zh-CN" });
    try {
      const page = await context.newPage();
      page.setDefaultTimeout(60_000);
      page.on("dialog", (dialog) => void dialog.dismiss());
      await signInAsDemoAdmin(page, sim.baseUrl);
      await page.addInitScript(installPageProbe);
      const cdp = await context.newCDPSession(page);
      await cdp.send("Performance.enable");
      const size = { nodes, pages: [] };
      let frameBaseline = null;
      for (const watched of PAGES) {
        const row = await measurePage(page, cdp, sim.baseUrl, watched, frameBaseline);
        // The first page is the empty one: its quiet cost is what every page pays for the frame.
        frameBaseline ??= row.quietBusyMsPer2s;
        size.pages.push(row);
        console.log(JSON.stringify({ nodes, ...row }));
      }
      results.sizes.push(size);
    } finally {
      await context.close();
      sim.child.kill("SIGTERM");
    }
  }
} finally {
  await browser.close();
}
await mkdir(path.dirname(values.out), { recursive: true });
await writeFile(values.out, JSON.stringify(results, null, 2));
console.table(results.sizes.flatMap(({ nodes, pages }) => pages.map((p) => ({ nodes, ...p }))));
