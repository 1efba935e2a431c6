import { mkdir, writeFile } from "node:fs/promises";
import path from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import type { TaskList } from "../../../console/cluster/api/types";
import { clusterReader } from "../cluster/clusterApiClient";
import { launchBrowser, outputDir, signInAs, startSimulator, type LaunchedBrowser, type RunningSimulator } from "../harness";
import { auditPage, failingLines, type Finding } from "./axe";

// Every screen of the console, and every drawer and dialog they open, checked by the
// accessibility engine in both themes at the two window sizes operators use most.

const WIDE = { width: 1440, height: 900 };
const NARROW = { width: 1100, height: 700 };

/** Each signed-in page with what shows once its data is in. */
const PAGES: [path: string, ready: string][] = [
  ["/", "table[aria-label='近 20 失败任务'] tbody tr"],
  ["/nodes", "tr[data-node-id]"],
  ["/nodes/fleet", "[data-vm-id]"],
  ["/browser-pool", "[data-testid='pool-stats']"],
  ["/cluster/capacity", "[data-node-id]"],
  ["/cluster/logs", "h1"],
  ["/tasks/live", "[data-task-id]"],
  ["/tasks/failures", "h1"],
  ["/scaling/autoscale", "form, [role='switch']"],
  ["/scaling/budget", "[data-testid='budget-cards']"],
  ["/scaling/regions", "[data-testid='region-cards'] [data-region]"],
  ["/platform/vm-ops", "table[aria-label='vm-ops-list'] tr[data-vm-id]"],
  ["/platform/browser-binaries", "table tbody tr"],
  ["/settings/notifications", "[data-notification-id]"],
  ["/settings/preferences", "[role='switch']"],
];

let sim: RunningSimulator;
let get: Awaited<ReturnType<typeof clusterReader>>;
const findings: Finding[] = [];

beforeAll(async () => {
  await mkdir(shotDir, { recursive: true });
  sim = await startSimulator(["--no-access-log"]);
  get = await clusterReader(sim);
});

async function newestFailedTask(): Promise<string> {
  const { tasks } = await get<TaskList>("/buyer/cluster/tasks?limit=200");
  const failed = tasks.find((task) => task.status === "failed" && task.buyerTaskId);
  expect(failed, "the demo cluster has a failed task").toBeDefined();
  return failed!.id;
}
afterAll(async () => {
  await sim?.stop();
  // The full list, milder findings included, for whoever works on the next fix.
  await writeFile(path.join(shotDir, "findings.json"), JSON.stringify(findings, null, 2));
});

const shotDir = path.join(outputDir, "accessibility");

/**
 * Waits for the page's data and for loading placeholders to go, then runs the engine and
 * returns what it found; `shot` keeps a picture for comparing colours between changes.
 */
async function audit(page: Page, where: string, ready: string, shot?: string): Promise<Finding[]> {
  await page.locator(ready).first().waitFor({ state: "attached" });
  await page
    .waitForFunction(() => !document.querySelector("[aria-busy='true'], [data-loaded='false'], [aria-label='加载中']"), undefined, { timeout: 10_000 })
    .catch(() => undefined);
  // Let entering animations end, so that colours are measured at rest: a dialog fades in, and on
  // a busy machine its fade can outlast any fixed pause.
  await page.waitForTimeout(400);
  await page
    .waitForFunction(
      (selector) => {
        for (let element = document.querySelector(selector); element; element = element.parentElement) {
          if (getComputedStyle(element).opacity !== "1") return false;
        }
        // Endless ones (spinners, pulsing dots) never settle and do not matter here.
        const finite = document.getAnimations().filter((animation) => animation.effect?.getComputedTiming().endTime !== Infinity);
        return finite.every((animation) => animation.playState !== "running");
      },
      ready,
      { timeout: 10_000 },
    )
    .catch(() => undefined);
  if (shot) await page.screenshot({ path: path.join(shotDir, `${shot}.png`) });
  const found = await auditPage(page, where);
  findings.push(...found);
  return found;
}

async function closeDialog(page: Page): Promise<void> {
  await page.keyboard.press("Escape");
  await page.locator("[role='dialog']").first().waitFor({ state: "detached" });
}

const shotName = (theme: string, route: string) => `${theme}${route.replace(/\//g, "-").replace(/-$/, "") || "-dashboard"}`;

describe.each(["light", "dark"] as const)("%s theme", (theme) => {
  let browser: LaunchedBrowser;
  let page: Page;

  beforeAll(async () => {
    browser = await launchBrowser({ colorScheme: theme, viewport: WIDE });
    page = await browser.newPage();
    page.setDefaultTimeout(30_000);
  });
  afterAll(async () => await browser?.close());

  // Once per theme, after the sign-in screen has been checked, or first thing when a test runs alone.
  let signedIn = false;
  const ensureSignedIn = async () => {
    if (!signedIn) await signInAs(page, sim, "demo", "admin");
    signedIn = true;
  };

  test("the sign-in screen and the SSO result screen", async () => {
    await page.goto(`${sim.baseUrl}/login`);
    const found = await audit(page, `${theme} /login`, "form button[type='submit']", `${theme}-login`);
    await page.goto(`${sim.baseUrl}/sso/result?ok=0&reason=sso_denied`);
    found.push(...(await audit(page, `${theme} /sso/result (failed)`, "h1, [role='alert'], button", `${theme}-sso-result`)));
    await ensureSignedIn();
    expect(failingLines(found)).toEqual([]);
  }, 120_000);

  test("every page at 1440×900", async () => {
    await ensureSignedIn();
    const found: Finding[] = [];
    for (const [route, ready] of PAGES) {
      await page.goto(`${sim.baseUrl}${route}`);
      found.push(...(await audit(page, `${theme} 1440×900 ${route}`, ready, shotName(theme, route))));
    }
    expect(failingLines(found)).toEqual([]);
  }, 300_000);

  test("the drawers and dialogs the pages open", async () => {
    await ensureSignedIn();
    const found: Finding[] = [];
    const auditDialog = async (where: string) => found.push(...(await audit(page, `${theme} ${where}`, "[role='dialog']")));

    await page.goto(`${sim.baseUrl}/nodes`);
    await page.locator("tr[data-node-id]").first().focus();
    await page.keyboard.press("Enter");
    await auditDialog("/nodes · node drawer");
    await closeDialog(page);
    await page.getByRole("button", { name: "添加节点" }).first().click();
    await auditDialog("/nodes · add-node dialog");
    await closeDialog(page);
    await page.locator("tr[data-node-id]").first().getByRole("button", { name: "删除" }).click();
    await auditDialog("/nodes · delete confirmation");
    await closeDialog(page);

    await page.goto(`${sim.baseUrl}/nodes/fleet`);
    await page.locator("tr[data-vm-id]").first().getByRole("button", { name: "VM 详情" }).click();
    await auditDialog("/nodes/fleet · VM drawer");
    await closeDialog(page);
    await page.getByRole("button", { name: "创建集群节点" }).first().click();
    await auditDialog("/nodes/fleet · creation dialog");
    await closeDialog(page);

    await page.keyboard.press("Control+k");
    await page.locator("[role='dialog'] [role='combobox']").fill("edge");
    await page.locator("[role='dialog'] [role='option']").first().waitFor();
    await auditDialog("command palette");
    await closeDialog(page);

    // A failed task read just now, with the cluster standing still until its drawer has been
    // read: on a slow run the cluster would otherwise have time to dispatch it again.
    await sim.control("POST", "/cluster", { paused: true });
    try {
      const failedTaskId = await newestFailedTask();
      await page.goto(`${sim.baseUrl}/tasks/live?id=${encodeURIComponent(failedTaskId)}`);
      const drawer = page.locator("section[role='dialog']").first();
      await drawer.getByText("执行生命周期").waitFor();
      await auditDialog("/tasks/live · task detail");
      await drawer.getByRole("tab", { name: "失败诊断" }).click();
      await auditDialog("/tasks/live · task detail, diagnosis");
      await drawer.getByRole("button", { name: "派发原因" }).click();
      await page.getByRole("dialog", { name: /为什么是这个节点/ }).waitFor();
      await auditDialog("/tasks/live · dispatch decision");
    } finally {
      await sim.control("POST", "/cluster", { paused: false });
    }
    expect(failingLines(found)).toEqual([]);
  }, 300_000);

  test("every page at 1100×700", async () => {
    await ensureSignedIn();
    const found: Finding[] = [];
    await page.setViewportSize(NARROW);
    for (const [route, ready] of PAGES) {
      await page.goto(`${sim.baseUrl}${route}`);
      found.push(...(await audit(page, `${theme} 1100×700 ${route}`, ready)));
    }
    expect(failingLines(found)).toEqual([]);
  }, 300_000);
});
