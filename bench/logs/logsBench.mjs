// Logs console with a full tail: one node logging fast until the view keeps 5,000 lines.
//
//   node bench/logs/logsBench.mjs [--rate 50] [--poll-seconds 30] [--width 1440]
//
// Measures, with Debian's Chromium driving the built console against tarvel-core-sim:
//   - the longest main-thread task (trace "RunTask" events of the page's main thread, wall time
//     and the thread's own CPU time) while
//     the view re-reads every 3 s with 5,000 lines kept, and while a keyword is typed,
//   - the tasks over 50 ms in both windows,
//   - the log rows (and how many of them wrap onto more than one line) and all elements in the page,
//   - whether the kept tail has every line the node wrote: the bench reads the node's log
//     itself (500 lines every 2 s) and compares it with the view's export.
// The view re-reads the latest 200 lines every 3 s, so it keeps every line only while the node
// writes fewer than about 66 a second; the default of 50 leaves room for late re-reads.
// Needs TARVEL_SIM_BIN (default build/release/bin/tarvel-core-sim) and a console built with
// the same-origin API base in TARVEL_BENCH_CONSOLE_DIR (default build/console-e2e).
import { mkdir, readFile, writeFile } from "node:fs/promises";
import path from "node:path";
import { parseArgs } from "node:util";
import { chromium } from "playwright-core";
import { signInAsDemoAdmin } from "../lib/signIn.mjs";
import { repoRoot, startSimulator } from "../lib/simulator.mjs";

const { values } = parseArgs({
  options: {
    rate: { type: "string", default: "50" },
    "poll-seconds": { type: "string", default: "30" },
    // A narrow window makes most messages wrap, so that rows of measured height are what is timed.
    width: { type: "string", default: "1440" },
  },
});
const rate = Number(values.rate);
const pollMs = Number(values["poll-seconds"]) * 1_000;
const resultFile = path.join(repoRoot, "test-output/bench-logs.json");
async function api(baseUrl, tokens, pathBelowApi) {
  const response = await fetch(`${baseUrl}/api/v1${pathBelowApi}`, {
    headers: { Authorization: `Bearer ${tokens.access_token}`, "X-Enterprise-Id": tokens.org_id },
  });
  return response.json();
}

// The same identity the view de-duplicates by: time stamp, component, text.
const identity = (ts, component, message) => `${ts}\u0000${component}\u0000${message}`;

// Every line the node writes, read straight from the simulator: 500 lines every 2 s covers ten
// seconds of writing, far more than the time between two reads.
function followNodeLog(baseUrl, tokens, nodeId) {
  const lines = new Map(); // identity -> { ts, copies }
  const sources = new Set();
  let failure = null;
  const read = async () => {
    const page = await api(baseUrl, tokens, `/buyer/cluster/nodes/${nodeId}/logs?limit=500`);
    sources.add(page.source);
    const inPage = new Map();
    for (const e of page.entries) {
      const key = identity(e.ts, e.component, e.message);
      const copies = (inPage.get(key) ?? 0) + 1;
      inPage.set(key, copies);
      if (copies > (lines.get(key)?.copies ?? 0)) lines.set(key, { ts: e.ts, copies });
    }
  };
  let running = read();
  const timer = setInterval(() => {
    running = running.then(read).catch((error) => (failure ??= error));
  }, 2_000);
  return {
    async stop() {
      clearInterval(timer);
      await running;
      if (failure) throw failure;
      return { lines, sources: [...sources] };
    },
  };
}

// Lines the node wrote between the first and the last exported line that the export lacks. Lines
// stamped with exactly those two times are left out: the cap may have dropped some of the first
// ones, and the node may have written more of the last one after the view's final read.
function missingFromExport(written, exportText) {
  const exported = new Map();
  let first = null;
  let last = null;
  for (const line of exportText.split("\n")) {
    const match = /^\[([^\]]+)\] \[[^\]]*\] \[([^\]]*)\] (.*)$/s.exec(line);
    if (!match) throw new Error(`export line not understood: ${line}`);
    const key = identity(match[1], match[2], match[3]);
    exported.set(key, (exported.get(key) ?? 0) + 1);
    first ??= match[1];
    last = match[1];
  }
  let missing = 0;
  let compared = 0;
  const missingAt = [];
  for (const [key, { ts, copies }] of written) {
    if (ts <= first || ts >= last) continue;
    compared += copies;
    const lacking = Math.max(0, copies - (exported.get(key) ?? 0));
    missing += lacking;
    if (lacking > 0 && missingAt.length < 10) missingAt.push(ts);
  }
  const exportedLines = [...exported.values()].reduce((a, b) => a + b, 0);
  return { exportedLines, compared, missing, missingAt: missingAt.sort() };
}

// Main-thread tasks of the page between start and stop, from a Chromium trace.
async function traceTasks(browser, page, during) {
  await browser.startTracing(page, { categories: ["devtools.timeline", "disabled-by-default-devtools.timeline"] });
  await during();
  const trace = JSON.parse((await browser.stopTracing()).toString("utf8"));
  const events = trace.traceEvents;
  const mainThreads = new Set(
    events
      .filter((e) => e.name === "thread_name" && e.args?.name === "CrRendererMain")
      .map((e) => `${e.pid}:${e.tid}`),
  );
  const runs = events.filter((e) => e.name === "RunTask" && e.ph === "X" && mainThreads.has(`${e.pid}:${e.tid}`));
  // What the task with the most CPU time was busy with: the trace events inside it with the most
  // CPU time (nested ones count in their parents too).
  const longest = runs.reduce((a, b) => ((b.tdur ?? b.dur) > (a?.tdur ?? a?.dur ?? -1) ? b : a), undefined);
  const parts = {};
  for (const e of longest ? events : []) {
    if (e === longest || e.ph !== "X" || e.pid !== longest.pid || e.tid !== longest.tid) continue;
    if (e.ts < longest.ts || e.ts + e.dur > longest.ts + longest.dur) continue;
    parts[e.name] = (parts[e.name] ?? 0) + (e.tdur ?? e.dur) / 1000;
  }
  const busiestParts = Object.fromEntries(
    Object.entries(parts)
      .sort((a, b) => b[1] - a[1])
      .slice(0, 6)
      .map(([name, ms]) => [name, +ms.toFixed(1)]),
  );
  const wall = runs.map((e) => e.dur / 1000);
  // Thread time leaves out the time the thread waited for a core (the machine is shared).
  const cpu = runs.map((e) => (e.tdur ?? e.dur) / 1000);
  return {
    tasks: runs.length,
    longestMs: +Math.max(0, ...wall).toFixed(1),
    over50ms: wall.filter((ms) => ms > 50).length,
    longestCpuMs: +Math.max(0, ...cpu).toFixed(1),
    cpuOver50ms: cpu.filter((ms) => ms > 50).length,
    longestCpuTaskParts: busiestParts,
  };
}

const sim = await startSimulator([], { startTimeoutMs: 60_000 });
const browser = await chromium.launch({
  executablePath: process.env.TARVEL_CHROMIUM || "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking"],
});
try {
  const login = await fetch(`${sim.baseUrl}/api/v1/auth/headless-login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ companyName: "demo", username: "admin", password: "tarvel-demo", productId: "buyer-cluster" }),
  });
  const tokens = await login.json();
  const [node] = (await api(sim.baseUrl, tokens, "/buyer/cluster/nodes?status=online")).nodes;
  await sim.control({ nodeLogRate: { node: node.id, linesPerSecond: rate } });
  const nodeLog = followNodeLog(sim.baseUrl, tokens, node.id);

  const page = await browser.newPage({ viewport: { width: Number(values.width), height: 1000 }, locale: "zh-CN" });
  // When each of the view's log reads was answered: a gap longer than 200 lines take to write loses lines.
  const readTimes = [];
  page.on("requestfinished", (request) => void (request.url().includes(`/nodes/${node.id}/logs`) && readTimes.push(Date.now())));
  page.setDefaultTimeout(120_000);
  page.on("dialog", (dialog) => void dialog.dismiss());
  await signInAsDemoAdmin(page, sim.baseUrl);

  await page.goto(`${sim.baseUrl}/cluster/logs`);
  await page.locator('main button[data-slot="trigger"]').first().click();
  await page.getByRole("option", { name: new RegExp(`^${node.nodeName}\\b`) }).click();
  const subtitle = page.getByText(/^\d+ \/ \d+ 条\(筛选后\)$/);
  const kept = async () => Number((await subtitle.innerText()).split(" / ")[1].match(/\d+/)[0]);
  const startedAt = Date.now();
  let lastGrowth = { at: Date.now(), lines: 0 };
  for (let lines = await kept(); lines < 5_000; lines = await kept()) {
    if (lines > lastGrowth.lines) lastGrowth = { at: Date.now(), lines };
    // At the ambient pace of a few lines a second the view grows too slowly to be worth waiting for.
    if (Date.now() - lastGrowth.at > 30_000) throw new Error(`the kept lines stopped growing at ${lines}`);
    if (Date.now() - startedAt > 10 * 60_000) throw new Error(`only ${lines} lines kept after 10 minutes`);
    await page.waitForTimeout(1_000);
  }
  const fillSeconds = Math.round((Date.now() - startedAt) / 1000);
  console.log(`5,000 lines kept after ${fillSeconds} s`);

  let reads = 0;
  const countReads = (request) => void (request.url().includes(`/nodes/${node.id}/logs`) && reads++);
  page.on("request", countReads);
  const polling = await traceTasks(browser, page, () => page.waitForTimeout(pollMs));
  page.off("request", countReads);
  console.log("polling", JSON.stringify(polling));

  const keyword = page.getByLabel("关键词");
  const typing = await traceTasks(browser, page, async () => {
    for (const word of ["timeout", "lease renewed", "ping rtt"]) {
      await keyword.click();
      await page.keyboard.type(word, { delay: 120 });
      for (let i = 0; i < word.length; i++) await page.keyboard.press("Backspace", { delay: 60 });
    }
  });
  console.log("typing", JSON.stringify(typing));

  const dom = await page.evaluate(() => ({
    logRows: document.querySelectorAll("[data-log-row]").length,
    wrappedRows: [...document.querySelectorAll("[data-log-row]")].filter((row) => row.getBoundingClientRect().height > 24).length,
    elements: document.getElementsByTagName("*").length,
  }));

  // With the keyword gone again the export holds every kept line.
  await page.getByText(/^(\d+) \/ \1 条\(筛选后\)$/).waitFor();
  const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "导出" }).click()]);
  const exportText = await readFile(await download.path(), "utf8");
  const { lines: written, sources } = await nodeLog.stop();
  const gaps = readTimes.slice(1).map((at, i) => at - readTimes[i]);
  const tail = {
    ...missingFromExport(written, exportText),
    nodeSources: sources,
    viewReads: readTimes.length,
    longestReadGapS: +(Math.max(0, ...gaps) / 1000).toFixed(1),
  };
  const nodeStatus = (await api(sim.baseUrl, tokens, "/buyer/cluster/nodes")).nodes.find((n) => n.id === node.id)?.status;
  console.log("tail", JSON.stringify(tail), "node", nodeStatus);

  const load = (await import("node:os")).loadavg()[0];
  const result = {
    loadAverage: +load.toFixed(1),
    linesPerSecond: rate,
    keptLines: await kept(),
    fillSeconds,
    polling: { seconds: pollMs / 1000, reads, ...polling },
    typing,
    dom,
    tail,
    nodeStatusAtEnd: nodeStatus,
  };
  await mkdir(path.dirname(resultFile), { recursive: true });
  await writeFile(resultFile, JSON.stringify(result, null, 2));
  console.log(JSON.stringify(result, null, 2));
} finally {
  await browser.close();
  sim.child.kill("SIGTERM");
}
