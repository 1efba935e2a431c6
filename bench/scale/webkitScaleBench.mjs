// Every page of the console at cluster scale, in the desktop program (WebKitGTK), driven through
// WebKitWebDriver like the desktop tests. Run by `bench/scale/run --webkit`, which builds the
// program to accept the driver with a console whose control-plane address is this bench's
// simulator, and gives it a display of its own.
//
//   node bench/scale/webkitScaleBench.mjs [--scenario large] [--nodes N] [--event-rate E] [--pages ...] [--open-seconds 20]
//
// --event-rate sets the demo organisation's event rate (events a second) once signed in.
//
// WebKit has no Long Tasks API: main-thread blocking is the page probe's heartbeat (a
// MessageChannel message and a requestAnimationFrame loop, gaps over 50 ms; see pageProbe.mjs).
// WebDriver cannot add a script before the page's own, so the probe is injected as soon as the
// new document answers the driver; blocking before that is not seen, and the figures say from
// when the probe ran.
import { spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { parseArgs } from "node:util";
import { scratchEnvironment } from "../../tests/e2e/desktop/desktop-fixture.mjs";
import { WebDriverSession, waitFor } from "../../tests/e2e/desktop/webdriver.mjs";
import { repoRoot } from "../lib/simulator.mjs";
import { consolePages } from "./consolePages.mjs";
import { typeIntoFilter } from "./filterTyping.mjs";
import { installPageProbe, mergeGaps, summariseBlocking } from "./pageProbe.mjs";
import { processUsage, usageBetween } from "./simulatorUsage.mjs";

const { values } = parseArgs({
  options: {
    scenario: { type: "string", default: "large" },
    nodes: { type: "string" },
    "event-rate": { type: "string" },
    pages: { type: "string" },
    "open-seconds": { type: "string", default: "20" },
    out: { type: "string", default: path.join(repoRoot, "test-output/bench-scale-webkit.json") },
  },
});
const openMs = Number(values["open-seconds"]) * 1000;
const pages = values.pages ? values.pages.split(",") : consolePages();
const bin = process.env.TARVEL_BIN_DIR ?? path.join(repoRoot, "build/desktop-e2e/bin");
const simBinary = process.env.TARVEL_SIM_BIN ?? path.join(repoRoot, "build/release/bin/tarvel-core-sim");
// The console embedded in the program was built for this address (bench/scale/run).
const simPort = Number(process.env.TARVEL_SCALE_SIM_PORT ?? 4391);
const SETTLE_MS = 1000;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const controlToken = randomBytes(16).toString("hex");

function startSimulator() {
  const args = ["--port", String(simPort), "--no-access-log", "--scenario", values.scenario, ...(values.nodes ? ["--nodes", values.nodes] : [])];
  const child = spawn(simBinary, args, { stdio: ["ignore", "pipe", "inherit"], env: { ...process.env, TARVEL_SIM_CONTROL_TOKEN: controlToken } });
  let out = "";
  let exited = false;
  child.stdout.on("data", (chunk) => (out += chunk));
  child.on("exit", () => (exited = true));
  return waitFor(
    "the simulator",
    () => {
      if (exited) throw new Error(`the simulator exited (is port ${simPort} taken?)`);
      return out.includes("listening on") ? child : false;
    },
    60_000,
  );
}

// The sign-in form's fields take typed values through their input events; the password
// question after signing in is declined at once.
const fillSignIn = `
  const type = (selector, value) => {
    const el = document.querySelector(selector);
    if (!el) return false;
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(el, value);
    el.dispatchEvent(new Event('input', { bubbles: true }));
    return true;
  };
  return type('input[autocomplete="organization"]', 'demo') && type('input[autocomplete="username"]', 'admin')
    && type('input[autocomplete="current-password"]', 'tarvel-demo');`;
const submitSignIn = `
  const submit = document.querySelector('button[type="submit"]');
  if (!submit || submit.disabled) return false;
  window.confirm = () => false;
  submit.click();
  return true;`;
const signedIn = `return location.pathname !== '/login' && !document.querySelector('input[autocomplete="current-password"]');`;

async function setEventRate(eventsPerSecond) {
  const response = await fetch(`http://localhost:${simPort}/__sim/cluster`, {
    method: "POST",
    headers: { "X-Tarvel-Control-Token": controlToken, "Content-Type": "application/json" },
    body: JSON.stringify({ eventRate: eventsPerSecond, org: "ent-demo" }),
  });
  if (!response.ok) throw new Error(`simulator control: HTTP ${response.status} ${await response.text()}`);
}

async function signIn(page) {
  await waitFor("the sign-in form", () => page.execute(fillSignIn), 30_000);
  for (let attempt = 0; attempt < 5; attempt += 1) {
    await page.execute(fillSignIn);
    await sleep(500);
    await page.execute(submitSignIn);
    try {
      await waitFor("the signed-in console", () => page.execute(signedIn), 10_000);
      return;
    } catch {
      // still on the sign-in screen
    }
  }
  throw new Error("could not sign in through the form");
}

// The page's text field of that accessible name (its aria-label or its label element), or null.
const FIND_FILTER = `const name = arguments[0];
  return [...document.querySelectorAll("main input")].find((input) => input.getAttribute("aria-label") === name
    || [...(input.labels ?? [])].some((label) => label.textContent.trim() === name)) ?? null;`;
const WEBDRIVER_KEYS = { Backspace: "\uE003" };

const injectProbe = `(${installPageProbe.toString()})(); return performance.now();`;

async function measurePage(page, route, simPid) {
  const simBefore = processUsage(simPid);
  const startedAt = Date.now();
  await page.execute("window.__scaleOldDocument = true; location.href = arguments[0];", `tarvel-app://localhost${route}`);
  await waitFor("the new document", () => page.execute("return window.__scaleOldDocument === undefined && document.body !== null;"), 30_000, 5);
  const probeFrom = await page.execute(injectProbe);
  await waitFor("the page's content", () => page.execute("return window.__scaleProbe.contentAt;"), 30_000, 50).catch(() => undefined);
  const contentAt = await page.execute("return window.__scaleProbe.contentAt;");
  const openedAt = (contentAt ?? probeFrom + 30_000) + SETTLE_MS;
  await sleep(Math.max(0, openedAt - (await page.execute("return performance.now();"))));
  // A quarter of the way in, the operator types into the page's filter, if it has one.
  const stayedUntil = Date.now() + openMs;
  await sleep(openMs / 4);
  const typingAt = Date.now();
  let field = null;
  const typedFilter = await typeIntoFilter({
    focus: async (name) => {
      const found = await page.execute(FIND_FILTER, name);
      field = found ? Object.values(found)[0] : null;
      return field !== null;
    },
    // Element Send Keys gives the field the focus first, as a click would.
    press: (key) => page.command("POST", `/element/${field}/value`, { text: WEBDRIVER_KEYS[key] ?? key }),
    read: () => page.command("GET", `/element/${field}/property/value`),
  });
  await sleep(Math.max(0, stayedUntil - Date.now()));
  const probe = await page.execute("return { gaps: window.__scaleProbe.gaps, now: performance.now(), dom: document.getElementsByTagName('*').length };");
  const simAfter = processUsage(simPid);
  const gaps = mergeGaps(probe.gaps);
  // The message heartbeat alone: the page's main thread busy, as against frames not drawn
  // (which a busy compositor or a machine short of CPU also causes).
  const messageGaps = probe.gaps.filter((gap) => gap.source === "message");
  const opening = summariseBlocking(gaps, 0, openedAt);
  const open = summariseBlocking(gaps, openedAt, probe.now);
  return {
    route,
    probeFromMs: Math.round(probeFrom),
    contentMs: contentAt === null ? null : Math.round(contentAt),
    openingLongestMs: opening.longestMs,
    openLongestMs: open.longestMs,
    blockedTotalMs: opening.totalMs + open.totalMs,
    openBlockedMs: open.totalMs,
    mainThreadLongestMs: {
      opening: summariseBlocking(messageGaps, 0, openedAt).longestMs,
      open: summariseBlocking(messageGaps, openedAt, probe.now).longestMs,
    },
    domElements: probe.dom,
    // The filter typed into while open ({ name, typed }, from typingAtMs after the navigation), or null.
    typedFilter,
    typingAtMs: typedFilter ? Math.round(typingAt - startedAt) : null,
    worst: [...opening.worst, ...open.worst].sort((a, b) => b[1] - a[1]).slice(0, 3),
    simulator: usageBetween(simBefore, simAfter, (Date.now() - startedAt) / 1000),
  };
}

const { env } = scratchEnvironment("tarvel-bench-scale-");

const sim = await startSimulator();
const results = { engine: "webkit", scenario: values.scenario, nodes: values.nodes ?? null, eventRate: values["event-rate"] ?? null, openSeconds: openMs / 1000, pages: [] };
let page;
try {
  page = await WebDriverSession.start({ binary: path.join(bin, "tarvel-buyer-cluster"), env });
  await signIn(page);
  if (values["event-rate"]) await setEventRate(Number(values["event-rate"]));
  results.window = await page.execute("return [innerWidth, innerHeight];");
  for (const route of pages) {
    const row = await measurePage(page, route, sim.pid);
    results.pages.push(row);
    console.log(JSON.stringify(row));
  }
} finally {
  await page?.quit();
  sim.kill("SIGTERM");
}
mkdirSync(path.dirname(values.out), { recursive: true });
writeFileSync(values.out, JSON.stringify(results, null, 2));
console.table(results.pages.map(({ simulator, worst: _worst, mainThreadLongestMs, ...row }) => ({ ...row, mainOpeningMs: mainThreadLongestMs.opening, mainOpenMs: mainThreadLongestMs.open, simCpuPercent: simulator.cpuPercent, simRssMiB: simulator.rssMiB })));
