import { spawn, type ChildProcess } from "node:child_process";
import { randomBytes } from "node:crypto";
import { consoleDir, simulatorBinary } from "./paths";

export const DEMO_PASSWORD = "tarvel-demo";
export const CONTROL_TOKEN_HEADER = "X-Tarvel-Control-Token";

export interface RunningSimulator {
  /** e.g. http://127.0.0.1:41234 — the console is served at "/" */
  baseUrl: string;
  apiBase: string;
  /** The token the controls below "/__sim" need; control() sends it. */
  controlToken: string;
  output(): string;
  /** Calls a simulator-only control endpoint below "/__sim". */
  control<T = unknown>(method: string, path: string, body?: unknown): Promise<T>;
  /** Mints a launcher ticket for an account (simulator-only endpoint). */
  mintLauncherTicket(company: string, username: string): Promise<string>;
  /**
   * Signs in on the SSO provider page as `mailbox` (with the demo password) outside any
   * browser and answers the result query the console would be sent, as someone else obtains it.
   */
  ssoResultQuery(company: string, mailbox: string): Promise<string>;
  stop(): Promise<void>;
}

/**
 * Starts tarvel-core-sim on a free loopback port serving the built console. The control token
 * goes in the environment, out of sight of other users' process lists.
 */
export async function startSimulator(extraArgs: string[] = [], startTimeoutMs = 20_000): Promise<RunningSimulator> {
  const controlToken = randomBytes(16).toString("hex");
  const child: ChildProcess = spawn(simulatorBinary, ["--port", "0", "--console-dir", consoleDir, ...extraArgs], {
    env: { ...process.env, TARVEL_SIM_CONTROL_TOKEN: controlToken },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  child.stdout?.on("data", (chunk) => (output += String(chunk)));
  child.stderr?.on("data", (chunk) => (output += String(chunk)));
  const exited = new Promise<void>((resolve) => child.once("exit", () => resolve()));

  const baseUrl = await new Promise<string>((resolve, reject) => {
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      reject(new Error(`tarvel-core-sim did not report its address in time:\n${output}`));
    }, startTimeoutMs);
    const onData = () => {
      const match = /listening on (http:\/\/\S+)/.exec(output);
      if (match) {
        clearTimeout(timer);
        resolve(match[1]!.replace(/\/$/, ""));
      }
    };
    child.stdout?.on("data", onData);
    child.once("error", (error) => {
      clearTimeout(timer);
      reject(error);
    });
    void exited.then(() => {
      clearTimeout(timer);
      reject(new Error(`tarvel-core-sim exited early:\n${output}`));
    });
  });

  const control = async <T>(method: string, path: string, body?: unknown): Promise<T> => {
    const response = await fetch(`${baseUrl}/__sim${path}`, {
      method,
      headers: { "Content-Type": "application/json", [CONTROL_TOKEN_HEADER]: controlToken },
      ...(body === undefined ? {} : { body: JSON.stringify(body) }),
    });
    if (!response.ok) throw new Error(`${method} /__sim${path}: HTTP ${response.status} ${await response.text()}`);
    return (await response.json()) as T;
  };

  return {
    baseUrl,
    apiBase: `${baseUrl}/api/v1`,
    controlToken,
    output: () => output,
    control,
    async mintLauncherTicket(company, username) {
      const { ticket } = await control<{ ticket: string }>("POST", "/launcher-tickets", { company, username });
      return ticket;
    },
    async ssoResultQuery(company, mailbox) {
      const form = new URLSearchParams({ returnTo: baseUrl, slug: company, app: "buyer-cluster", mailbox, password: DEMO_PASSWORD });
      const signedIn = await fetch(`${baseUrl}/api/v1/auth/sso/feishu/authorize`, {
        method: "POST",
        headers: { "Content-Type": "application/x-www-form-urlencoded" },
        body: form.toString(),
        redirect: "manual",
      });
      const callback = await fetch(`${baseUrl}${signedIn.headers.get("location") ?? ""}`, { redirect: "manual" });
      const result = callback.headers.get("location");
      if (!result) throw new Error(`SSO sign-in as ${mailbox}: HTTP ${signedIn.status}, ${callback.status}`);
      return new URL(result).search.slice(1);
    },
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill("SIGTERM");
        const killer = setTimeout(() => child.kill("SIGKILL"), 5_000);
        await exited;
        clearTimeout(killer);
      }
    },
  };
}
