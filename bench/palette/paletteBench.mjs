// The command palette at cluster scale: the simulator's large scenario (1,000 nodes), its VM
// fleet topped up to 1,200 machines, and the live queue's tasks in the console's cache.
//
//   node bench/palette/paletteBench.mjs [--rounds 3]
//
// Opens the live queue (its tasks go into the cache), goes on through the palette to a page that
// reads nothing on a timer, and there types a fixed list of queries into the palette one key at
// a time, as an operator would. A Chromium trace of the typing gives every task the page's main
// thread ran: the figure that matters is the longest. Also measured per keystroke: how long the
// main thread stayed busy from the field's "input" event (a capturing listener, ahead of React's)
// until a task queued behind it ran, i.e. when the page could take the next key.
// Needs TARVEL_SIM_BIN (default build/release/bin/tarvel-core-sim) and a console built with
// the same-origin API base in TARVEL_BENCH_CONSOLE_DIR (default build/console-e2e).
import { mkdir, writeFile } from "node:fs/promises";
import path from "node:path";
import { parseArgs } from "node:util";
import { chromium } from "playwright-core";
import { signInAsDemoAdmin } from "../lib/signIn.mjs";
import { repoRoot, startSimulator } from "../lib/simulator.mjs";

const { values } = parseArgs({ options: { rounds: { type: "string", default: "3" } } });
const rounds = Number(values.rounds);
const resultFile = path.join(repoRoot, "test-output/bench-palette.json");
const TARGET_VMS = 1_200;
// Names, regions, addresses, ids and page labels; each typed from an empty field.
const QUERIES = ["edge", "apne1 07", "use1-39", "54.20.1", "vm-0000", "ct-000", "节点", "fleet", "xyzq"];

const recordKeystrokes = () => {
  window.__keystrokes = [];
  const channel = new MessageChannel();
  let pending = [];
  channel.port1.onmessage = () => {
    const now = performance.now();
    for (const start of pending) window.__keystrokes.push({ busyMs: now - start });
    pending = [];
  };
  document.addEventListener(
    "input",
    () => {
      pending.push(performance.now());
      channel.port2.postMessage(0);
    },
    true,
  );
};

/**
 * The tasks run on the page's main thread, from a Chromium trace: wall time, and the thread's
 * own CPU time (what a busy machine's other processes do not inflate), in ms.
 */
function mainThreadTasks(trace) {
  const events = JSON.parse(trace.toString("utf8")).traceEvents;
  const mainThreads = new Set(
    events.filter((e) => e.ph === "M" && e.name === "thread_name" && e.args?.name === "CrRendererMain").map((e) => `${e.pid}:${e.tid}`),
  );
  return events
    .filter((e) => e.ph === "X" && e.name === "RunTask" && mainThreads.has(`${e.pid}:${e.tid}`))
    .map((e) => ({ wall: e.dur / 1000, cpu: (e.tdur ?? e.dur) / 1000 }));
}

async function apiSession(baseUrl) {
  const login = await fetch(`${baseUrl}/api/v1/auth/headless-login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ companyName: "demo", username: "admin", password: "tarvel-demo", productId: "buyer-cluster" }),
  });
  const tokens = await login.json();
  return async (method, apiPath, body) => {
    const response = await fetch(`${baseUrl}/api/v1${apiPath}`, {
      method,
      headers: { Authorization: `Bearer ${tokens.access_token}`, "X-Enterprise-Id": tokens.org_id, "Content-Type": "application/json" },
      ...(body ? { body: JSON.stringify(body) } : {}),
    });
    if (!response.ok) throw new Error(`${method} ${apiPath}: HTTP ${response.status} ${await response.text()}`);
    return response.json();
  };
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))] ?? 0;
const round1 = (n) => Math.round(n * 10) / 10;

const sim = await startSimulator(["--scenario", "large"]);
const browser = await chromium.launch({ executablePath: process.env.TARVEL_CHROMIUM || "/usr/bin/chromium", args: ["--no-sandbox", "--disable-gpu"] });
try {
  const api = await apiSession(sim.baseUrl);
  const [credential] = await api("GET", "/buyer/cluster/cloud-credentials");
  for (let count = (await api("GET", "/buyer/cluster/vm-fleet")).length; count < TARGET_VMS; count += 20) {
    await api("POST", "/buyer/cluster/vm-fleet", { credentialId: credential.id, region: "us-east-1", count: Math.min(20, TARGET_VMS - count) });
  }

  const page = await browser.newPage({ viewport: { width: 1440, height: 900 }, locale: "zh-CN" });
  page.setDefaultTimeout(60_000);
  page.on("dialog", (dialog) => void dialog.dismiss());
  await signInAsDemoAdmin(page, sim.baseUrl);
  await page.goto(`${sim.baseUrl}/tasks/live`);
  await page.locator("[data-task-id]").first().waitFor();
  await page.evaluate(recordKeystrokes);

  // The first opening fetches the node and VM lists the queue page does not hold; the palette
  // then leaves the queue (its tasks stay cached) for a page without timers.
  const palette = page.getByRole("dialog", { name: "命令面板" });
  const field = palette.getByRole("combobox");
  await page.keyboard.press("Control+k");
  await field.pressSequentially("代理会话", { delay: 50 });
  await palette.getByRole("option", { name: /代理会话/ }).waitFor();
  await page.keyboard.press("Enter");
  await page.waitForURL(/\/cluster\/proxies$/);
  await page.keyboard.press("Control+k");
  await field.waitFor();
  const held = async () => {
    await field.fill("");
    await field.pressSequentially("edge-", { delay: 50 });
    return page.getByRole("dialog", { name: "命令面板" }).getByRole("group", { name: "VM", exact: true }).count();
  };
  for (let tries = 0; (await held()) === 0 && tries < 20; tries++) await page.waitForTimeout(500);
  await page.evaluate(() => {
    window.__keystrokes.length = 0;
  });

  await browser.startTracing(page, { categories: ["disabled-by-default-devtools.timeline", "devtools.timeline"] });
  for (let round = 0; round < rounds; round++) {
    for (const query of QUERIES) {
      await field.fill("");
      await field.pressSequentially(query, { delay: 60 });
      await page.waitForTimeout(400); // lets a debounced id look-up come and go
    }
  }
  const traced = mainThreadTasks(await browser.stopTracing());
  const tasks = traced.map((t) => t.wall).sort((a, b) => a - b);
  const cpu = traced.map((t) => t.cpu).sort((a, b) => a - b);
  const keystrokes = await page.evaluate(() => window.__keystrokes.map((k) => k.busyMs));
  const busy = [...keystrokes].sort((a, b) => a - b);
  const fleet = await api("GET", "/buyer/cluster/vm-fleet");
  const nodes = (await api("GET", "/buyer/cluster/nodes")).nodes;
  const result = {
    cluster: { nodes: nodes.length, vms: fleet.length },
    keystrokes: busy.length,
    keystrokeBusyMs: { median: round1(percentile(busy, 50)), p95: round1(percentile(busy, 95)), max: round1(busy.at(-1) ?? 0) },
    keystrokesOver16ms: busy.filter((ms) => ms > 16).length,
    loadAverage: (await import("node:os")).loadavg().map(round1),
    mainThreadTasks: tasks.length,
    mainThreadTaskMs: { p99: round1(percentile(tasks, 99)), max: round1(tasks.at(-1) ?? 0) },
    mainThreadTasksOver16ms: tasks.filter((ms) => ms > 16).map(round1),
    mainThreadTaskCpuMs: { p99: round1(percentile(cpu, 99)), max: round1(cpu.at(-1) ?? 0) },
    mainThreadTasksOver16msCpu: cpu.filter((ms) => ms > 16).map(round1),
  };
  await mkdir(path.dirname(resultFile), { recursive: true });
  await writeFile(resultFile, JSON.stringify(result, null, 2));
  console.log(JSON.stringify(result, null, 2));
} finally {
  await browser.close();
  sim.child.kill("SIGTERM");
}
