#!/usr/bin/env node
// How tarvel-core-sim scales with the size of its cluster: for each node count, the CPU its
// ticks take (average core share while idle of requests), its resident memory, and the
// latency of every list route the console reads.
//   node bench/sim-scale/run.mjs [--nodes 100,1000,5000] [--seconds 60] [--requests 30]
// Every organisation of the demo accounts (three) holds a cluster of that many nodes.
import { spawn, execFileSync } from "node:child_process";
import { randomBytes } from "node:crypto";
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const simBinary = process.env.TARVEL_SIM_BIN || path.join(repoRoot, "build/release/bin/tarvel-core-sim");
const { values } = parseArgs({
  options: {
    nodes: { type: "string", default: "100,1000,5000" },
    seconds: { type: "string", default: "60" },
    requests: { type: "string", default: "30" },
  },
});
const nodeCounts = values.nodes.split(",").map(Number);
const cpuSeconds = Number(values.seconds);
const requests = Number(values.requests);
const clockTicks = Number(execFileSync("getconf", ["CLK_TCK"]).toString().trim());

const LIST_ROUTES = [
  "/buyer/cluster/nodes",
  "/buyer/cluster/nodes/scores",
  "/buyer/cluster/vm-fleet",
  "/buyer/cluster/browser-pool",
  "/buyer/cluster/browser-pool/utilization",
  "/buyer/cluster/tasks",
  "/buyer/cluster/tasks?limit=200",
  "/buyer/cluster/stats/summary",
  "/buyer/cluster/billing/30d",
  "/platform/vm-ops/vms",
];

function start(nodes) {
  const controlToken = randomBytes(16).toString("hex");
  const args = ["--port", "0", "--seed", "7", "--no-access-log", "--scenario", "large", "--nodes", String(nodes)];
  const child = spawn(simBinary, args, { env: { ...process.env, TARVEL_SIM_CONTROL_TOKEN: controlToken }, stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  child.stdout.on("data", (chunk) => (output += chunk));
  child.stderr.on("data", (chunk) => (output += chunk));
  const started = performance.now();
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`simulator did not start:\n${output}`)), 300_000);
    child.stdout.on("data", () => {
      const match = /listening on (http:\/\/\S+)/.exec(output);
      if (!match) return;
      clearTimeout(timer);
      resolve({ child, api: `${match[1].replace(/\/$/, "")}/api/v1`, startMs: performance.now() - started });
    });
    child.once("exit", () => reject(new Error(`simulator exited:\n${output}`)));
  });
}

// utime + stime of the whole process, in seconds.
function cpuTime(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  return (Number(fields[11]) + Number(fields[12])) / clockTicks;
}

function rssMiB(pid) {
  const line = readFileSync(`/proc/${pid}/status`, "utf8").split("\n").find((l) => l.startsWith("VmRSS:"));
  return Number(line.split(/\s+/)[1]) / 1024;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];

async function measure(nodes) {
  const sim = await start(nodes);
  try {
    const signIn = await fetch(`${sim.api}/auth/headless-login`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ companyName: "demo", username: "admin", password: "tarvel-demo", productId: "buyer-cluster" }),
    });
    const tokens = await signIn.json();
    const headers = { Authorization: `Bearer ${tokens.access_token}`, "X-Enterprise-Id": tokens.org_id };
    await sleep(5000); // the first ticks after the start
    const cpuBefore = cpuTime(sim.child.pid);
    const wallBefore = performance.now();
    await sleep(cpuSeconds * 1000);
    const cpuShare = (cpuTime(sim.child.pid) - cpuBefore) / ((performance.now() - wallBefore) / 1000);
    const rss = rssMiB(sim.child.pid);
    const routes = [];
    for (const route of LIST_ROUTES) {
      const times = [];
      let bytes = 0;
      const cpuStart = cpuTime(sim.child.pid);
      const wallStart = performance.now();
      for (let i = 0; i < requests; i++) {
        const began = performance.now();
        const res = await fetch(`${sim.api}${route}`, { headers });
        const body = await res.arrayBuffer();
        times.push(performance.now() - began);
        if (!res.ok) throw new Error(`${route}: HTTP ${res.status}`);
        bytes = body.byteLength;
      }
      // The server's own CPU per answer (less what the ticks took meanwhile) does not depend on
      // how busy the rest of the machine is, unlike the latency.
      const tickCpu = cpuShare * ((performance.now() - wallStart) / 1000);
      const cpuMs = (Math.max(0, cpuTime(sim.child.pid) - cpuStart - tickCpu) * 1000) / requests;
      times.sort((a, b) => a - b);
      routes.push({ route, median: percentile(times, 50), p95: percentile(times, 95), cpuMs, bytes });
    }
    return { nodes, startMs: sim.startMs, cpuShare, rss, routes };
  } finally {
    sim.child.kill("SIGTERM");
    await new Promise((resolve) => sim.child.once("exit", resolve));
  }
}

const results = [];
for (const nodes of nodeCounts) {
  process.stderr.write(`measuring ${nodes} nodes per organisation…\n`);
  results.push(await measure(nodes));
}
const load = readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");
console.log(`Load average at the end: ${load}`);
console.log();
console.log(`| Nodes per organisation | start-up, s | tick CPU, cores (${cpuSeconds} s) | RSS, MiB |`);
console.log("|---|---|---|---|");
for (const r of results) console.log(`| ${r.nodes} | ${(r.startMs / 1000).toFixed(1)} | ${r.cpuShare.toFixed(2)} | ${r.rss.toFixed(0)} |`);
console.log();
console.log(`| Route | ${results.map((r) => `${r.nodes}: median / p95 ms, server CPU ms, size`).join(" | ")} |`);
console.log(`|---|${results.map(() => "---").join("|")}|`);
for (const [i, { route }] of results[0].routes.entries()) {
  const cells = results.map((r) => {
    const m = r.routes[i];
    return `${m.median.toFixed(1)} / ${m.p95.toFixed(1)}, ${m.cpuMs.toFixed(1)}, ${(m.bytes / 1024).toFixed(0)} KiB`;
  });
  console.log(`| \`${route}\` | ${cells.join(" | ")} |`);
}
