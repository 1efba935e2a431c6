// What the page's main thread does while /tasks/live opens, the way the queue bench opens it:
// signed in, then a full page load of /tasks/live in the large scenario (1,000 nodes, 50,000
// tasks). Lists every main-thread task of the first seconds that took at least --min-ms of wall
// or CPU time, with what it was busy with (style, layout, paint, script, garbage collection,
// the browser producing its code cache of the scripts for the next visit).
//
//   node bench/queue/openingTrace.mjs [--seconds 5] [--min-ms 20] [--cpu-profile]
//
// Writes test-output/queue-opening.json (the task list) and test-output/queue-opening.trace.json
// (the Chromium trace, for the DevTools performance panel); with --cpu-profile also a JS sampling
// profile, test-output/queue-opening.cpuprofile (sampling makes every task slower: take the
// durations from a run without it). Same TARVEL_SIM_BIN and TARVEL_BENCH_CONSOLE_DIR as the
// queue bench.
import { mkdir, writeFile } from "node:fs/promises";
import path from "node:path";
import { parseArgs } from "node:util";
import { chromium } from "playwright-core";
import { signInAsDemoAdmin } from "../lib/signIn.mjs";
import { repoRoot, startSimulator } from "../lib/simulator.mjs";

const { values } = parseArgs({
  options: {
    seconds: { type: "string", default: "5" },
    "min-ms": { type: "string", default: "20" },
    "cpu-profile": { type: "boolean", default: false },
  },
});
const minMs = Number(values["min-ms"]);
const out = (name) => path.join(repoRoot, "test-output", `queue-opening.${name}`);

// Trace events inside a task, summed by kind (CPU time where the trace has it).
const KINDS = {
  style: ["UpdateLayoutTree"],
  layout: ["Layout"],
  paint: ["Paint", "PrePaint", "Layerize"],
  script: ["FunctionCall", "EvaluateScript", "v8.evaluateModule", "TimerFire", "EventDispatch"],
  gc: ["MinorGC", "MajorGC"],
  codeCache: ["v8.produceModuleCache"],
};

function openingTasks(events) {
  const mainThreads = new Set(
    events.filter((e) => e.name === "thread_name" && e.args?.name === "CrRendererMain").map((e) => `${e.pid}:${e.tid}`),
  );
  const onMain = events.filter((e) => e.ph === "X" && mainThreads.has(`${e.pid}:${e.tid}`));
  const runs = onMain.filter((e) => e.name === "RunTask").sort((a, b) => a.ts - b.ts);
  const start = events.find((e) => e.name === "navigationStart" && mainThreads.has(`${e.pid}:${e.tid}`))?.ts ?? runs[0]?.ts ?? 0;
  return runs
    .filter((run) => run.dur / 1000 >= minMs || (run.tdur ?? 0) / 1000 >= minMs)
    .map((run) => {
      const inside = onMain.filter((e) => e !== run && e.tid === run.tid && e.ts >= run.ts && e.ts + e.dur <= run.ts + run.dur);
      const parts = {};
      for (const [kind, names] of Object.entries(KINDS)) {
        // Only the outermost event of a kind counts: nested ones are already in it.
        const own = inside.filter((e) => names.includes(e.name));
        const outer = own.filter((e) => !own.some((o) => o !== e && o.ts <= e.ts && o.ts + o.dur >= e.ts + e.dur));
        const ms = outer.reduce((sum, e) => sum + (e.tdur ?? e.dur), 0) / 1000;
        if (ms >= 1) parts[kind] = +ms.toFixed(1);
      }
      return { atMs: Math.round((run.ts - start) / 1000), wallMs: +(run.dur / 1000).toFixed(1), cpuMs: +((run.tdur ?? run.dur) / 1000).toFixed(1), parts };
    });
}

const sim = await startSimulator(["--scenario", "large"]);
const browser = await chromium.launch({ executablePath: process.env.TARVEL_CHROMIUM || "/usr/bin/chromium", args: ["--no-sandbox", "--disable-gpu"] });
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 }, locale: "zh-CN" });
  page.setDefaultTimeout(60_000);
  page.on("dialog", (dialog) => void dialog.dismiss());
  await signInAsDemoAdmin(page, sim.baseUrl);

  const cdp = await page.context().newCDPSession(page);
  if (values["cpu-profile"]) {
    await cdp.send("Profiler.enable");
    await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
  }
  await browser.startTracing(page, { categories: ["devtools.timeline", "disabled-by-default-devtools.timeline", "v8", "v8.execute", "blink.user_timing", "loading"] });
  if (values["cpu-profile"]) await cdp.send("Profiler.start");
  await page.goto(`${sim.baseUrl}/tasks/live`);
  // Waiting for the rows from here (as the queue bench does) would run the test driver's own
  // script in the page; a fixed span of the opening keeps the trace to the console's work.
  await page.waitForTimeout(Number(values.seconds) * 1000);
  const profile = values["cpu-profile"] ? (await cdp.send("Profiler.stop")).profile : undefined;
  const trace = JSON.parse((await browser.stopTracing()).toString("utf8"));
  const rows = await page.locator("[data-task-id]").count();

  await mkdir(path.dirname(out("json")), { recursive: true });
  await writeFile(out("trace.json"), JSON.stringify(trace));
  if (profile) await writeFile(out("cpuprofile"), JSON.stringify(profile));
  const result = { rowsDrawn: rows, minMs, tasks: openingTasks(trace.traceEvents) };
  await writeFile(out("json"), JSON.stringify(result, null, 2));
  for (const task of result.tasks) console.log(`${String(task.atMs).padStart(6)} ms  ${String(task.wallMs).padStart(6)} wall ${String(task.cpuMs).padStart(6)} cpu  ${JSON.stringify(task.parts)}`);
  console.log(`rows drawn: ${rows}`);
} finally {
  await browser.close();
  sim.child.kill("SIGTERM");
}
