// The simulator as the browser benchmarks start it: a fresh process on a free port serving the
// built console, with a control token of its own for the /__sim controls.
import { spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const simBinary = process.env.TARVEL_SIM_BIN || path.join(repoRoot, "build/release/bin/tarvel-core-sim");
const consoleDir = process.env.TARVEL_BENCH_CONSOLE_DIR || path.join(repoRoot, "build/console-e2e");

// extraArgs: e.g. ["--scenario", "large"]. Resolves once the simulator prints its address.
export function startSimulator(extraArgs = [], { startTimeoutMs = 120_000 } = {}) {
  const controlToken = randomBytes(16).toString("hex");
  const controlHeaders = { "X-Tarvel-Control-Token": controlToken };
  const child = spawn(simBinary, ["--port", "0", ...extraArgs, "--no-access-log", "--console-dir", consoleDir], {
    env: { ...process.env, TARVEL_SIM_CONTROL_TOKEN: controlToken },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  child.stdout.on("data", (chunk) => (output += chunk));
  child.stderr.on("data", (chunk) => (output += chunk));
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`simulator did not start:\n${output}`)), startTimeoutMs);
    child.stdout.on("data", () => {
      const match = /listening on (http:\/\/\S+)/.exec(output);
      if (!match) return;
      clearTimeout(timer);
      const baseUrl = match[1].replace(/\/$/, "");
      resolve({
        baseUrl,
        child,
        controlHeaders,
        // A refused control must stop the bench: a run at the wrong rate measures nothing.
        async control(body) {
          const response = await fetch(`${baseUrl}/__sim/cluster`, {
            method: "POST",
            headers: { ...controlHeaders, "Content-Type": "application/json" },
            body: JSON.stringify(body),
          });
          if (!response.ok) throw new Error(`simulator control: HTTP ${response.status} ${await response.text()}`);
          return response.json();
        },
      });
    });
    child.once("exit", () => reject(new Error(`simulator exited:\n${output}`)));
  });
}
