// The large tables of the console (nodes, VM fleet, capacity scores, VM operations) against the
// simulator's large scenario: how soon each page shows its rows after a full load, the longest
// main-thread task while it opens and while it stays open (refreshes and the event stream
// running, a filter typed into where the page has one), and how many elements the page holds.
//
//   node bench/console/tablePages.mjs [--hold-seconds 20] [--nodes N] [--out file.json]
//
// Needs TARVEL_SIM_BIN (default build/release/bin/tarvel-core-sim) and a console built with the
// same-origin API base in TARVEL_BENCH_CONSOLE_DIR (default build/console-e2e).
import { writeFile } from "node:fs/promises";
import { parseArgs } from "node:util";
import { chromium } from "playwright-core";
import { signInAsDemoAdmin } from "../lib/signIn.mjs";
import { startSimulator } from "../lib/simulator.mjs";

const { values } = parseArgs({
  options: {
    "hold-seconds": { type: "string", default: "20" },
    nodes: { type: "string" },
    out: { type: "string" },
  },
});
const holdMs = Number(values["hold-seconds"]) * 1_000;

// Each page with the element that shows its content has arrived, and what an operator types.
const PAGES = [
  { path: "/nodes", ready: "[data-node-id]", type: { label: "区域筛选", text: "ap-northeast-1" } },
  { path: "/nodes/fleet", ready: "[data-vm-id]" },
  { path: "/cluster/capacity", ready: "[data-node-id]" },
  { path: "/platform/vm-ops", ready: "[data-vm-id]" },
];

const recordLongTasks = () => {
  window.__longTasks = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.__longTasks.push({ start: entry.startTime, duration: entry.duration });
  }).observe({ type: "longtask", buffered: true });
};

const longest = (tasks) => Math.round(Math.max(0, ...tasks.map((t) => t.duration)));

const scenario = ["--scenario", "large", ...(values.nodes ? ["--nodes", values.nodes] : [])];
const sim = await startSimulator(scenario);
const browser = await chromium.launch({
  executablePath: process.env.TARVEL_CHROMIUM || "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu"],
});
const results = [];
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 }, locale: "zh-CN" });
  page.setDefaultTimeout(60_000);
  page.on("dialog", (dialog) => void dialog.dismiss());
  await signInAsDemoAdmin(page, sim.baseUrl);
  await page.addInitScript(recordLongTasks);

  for (const target of PAGES) {
    await page.goto(`${sim.baseUrl}${target.path}`);
    await page.locator(target.ready).first().waitFor();
    const settledMs = await page.evaluate(() => performance.now());
    // Whatever the page still does right after its rows arrived belongs to opening it.
    await page.waitForTimeout(1_000);
    const openedAt = await page.evaluate(() => performance.now());
    if (target.type) {
      await page.waitForTimeout(2_000);
      await page.getByLabel(target.type.label, { exact: true }).pressSequentially(target.type.text, { delay: 120 });
    }
    await page.waitForTimeout(holdMs);
    const tasks = await page.evaluate(() => window.__longTasks);
    const elements = await page.evaluate(() => document.getElementsByTagName("*").length);
    const result = {
      page: target.path,
      settledMs: Math.round(settledMs),
      longestOpeningMs: longest(tasks.filter((t) => t.start < openedAt)),
      longestOpenMs: longest(tasks.filter((t) => t.start >= openedAt)),
      longTasksOpen: tasks.filter((t) => t.start >= openedAt).length,
      elements,
    };
    results.push(result);
    console.log(JSON.stringify(result));
  }
} finally {
  await browser.close();
  sim.child.kill();
}
if (values.out) await writeFile(values.out, `${JSON.stringify(results, null, 2)}\n`);
