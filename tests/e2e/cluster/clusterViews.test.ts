import { mkdir } from "node:fs/promises";
import path from "node:path";
import type { Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, test } from "vitest";
import type { ClusterSummary, TaskList, TaskRecord } from "../../../console/cluster/api/types";
import { costText } from "../../../console/cluster/dashboard/dashboardRules";
import { groupFailures } from "../../../console/cluster/failures/failureGrouping";
import { failureCategoryByKey } from "../../../console/cluster/tables/failureCategories";
import {
  expectPath,
  launchBrowser,
  outputDir,
  signInAs,
  startSimulator,
  type LaunchedBrowser,
  type RunningSimulator,
} from "../harness";
import { clusterReader } from "./clusterApiClient";

let sim: RunningSimulator;
let browser: LaunchedBrowser;
let page: Page;
let get: Awaited<ReturnType<typeof clusterReader>>;

const shotDir = path.join(outputDir, "cluster");
const shot = (name: string) => page.screenshot({ path: path.join(shotDir, `${name}.png`), fullPage: true });
const setPaused = (paused: boolean) => sim.control("POST", "/cluster", { paused });

beforeAll(async () => {
  await mkdir(shotDir, { recursive: true });
  sim = await startSimulator(["--no-access-log"]);
  get = await clusterReader(sim);
  browser = await launchBrowser({ viewport: { width: 1440, height: 900 } });
  page = await browser.newPage();
  // Drawers and charts animate; on a busy two-core machine a click can wait a while for them.
  page.setDefaultTimeout(45_000);
  await signInAs(page, sim, "demo", "admin");
});
afterAll(async () => {
  await browser?.close();
  await sim?.stop();
});
afterEach(async () => {
  await setPaused(false);
  await sim.control("DELETE", "/faults");
});

const row = (id: string) => page.locator(`[data-task-id="${id}"]`);

describe("dashboard", () => {
  test("shows the simulator's summary in its cards", async () => {
    await setPaused(true);
    const summary = await get<ClusterSummary>("/buyer/cluster/stats/summary");
    await page.goto(`${sim.baseUrl}/`);
    const cards = page.getByTestId("summary-cards");
    await expect.poll(() => cards.innerText(), { timeout: 15_000 }).toContain(`${summary.onlineNodes} / ${summary.totalNodes}`);
    const text = await cards.innerText();
    expect(text).toContain(costText(summary.todayCostUsd, summary.dailyBudgetUsd));
    expect(text).toContain(`${summary.todayFailed} / ${summary.todayFallback}`);
    expect(text).toContain(String(summary.todayCompleted));
    await page.getByText("近 20 失败任务").waitFor();
    await page.locator("table[aria-label='近 20 失败任务'] tbody tr").first().waitFor();
    await shot("dashboard");

    await page.getByRole("button", { name: "查看全部" }).click();
    await expectPath(page, "/tasks/live?status=failed");
  });
});

describe("live task queue", () => {
  test("starts filtered to failed tasks from the address", async () => {
    await page.goto(`${sim.baseUrl}/tasks/live?status=failed`);
    await expect.poll(() => page.getByRole("button", { name: /失败/, pressed: true }).count(), { timeout: 15_000 }).toBe(1);
    await page.locator("[data-task-id]").first().waitFor();
    const statuses = await page.locator("[data-task-id]").evaluateAll((rows) => rows.map((r) => r.getAttribute("data-status")));
    expect(new Set(statuses)).toEqual(new Set(["failed"]));
    await shot("queue-failed");
  });

  test("shows a task failing in the simulator without pressing refresh", async () => {
    await page.goto(`${sim.baseUrl}/tasks/live`);
    await page.locator("[data-task-id]").first().waitFor();
    const { tasks } = await get<TaskList>("/buyer/cluster/tasks?status=running,dispatched&limit=200");
    const victim = tasks.find(Boolean);
    expect(victim, "the demo cluster has a task in flight").toBeDefined();
    await row(victim!.id).waitFor();

    const started = Date.now();
    await sim.control("POST", "/cluster", { failTask: victim!.id });
    // The queue's own timer runs every 30 s; well before that the event stream has brought it.
    await expect.poll(() => row(victim!.id).getAttribute("data-status"), { timeout: 20_000 }).toBe("failed");
    expect(Date.now() - started).toBeLessThan(20_000);
    await shot("queue-live");
  });

  test("draws only the rows near the view; scrolling and Tab reach the rest, and a focused row stays", async () => {
    await setPaused(true);
    const { tasks } = await get<TaskList>("/buyer/cluster/tasks?limit=200");
    expect(tasks.length, "the demo cluster lists more tasks than fit on one screen").toBeGreaterThan(80);
    await page.goto(`${sim.baseUrl}/tasks/live`);
    await page.locator("[data-task-id]").first().waitFor();
    const drawnIds = () => page.locator("[data-task-id]").evaluateAll((rows) => rows.map((r) => r.getAttribute("data-task-id")!));
    const atTop = await drawnIds();
    expect(atTop.length).toBeLessThan(tasks.length);
    // The headings still count every task.
    const headingCounts = await page.locator("section h2").allInnerTexts();
    expect(headingCounts.reduce((sum, text) => sum + Number(text.split(" · ")[1]), 0)).toBe(tasks.length);

    const first = atTop[0]!;
    await row(first).focus();
    await page.locator("main").evaluate((main) => (main.scrollTop = main.scrollHeight));
    await expect.poll(async () => (await drawnIds()).some((id) => !atTop.includes(id)), { timeout: 15_000 }).toBe(true);
    const lastRow = page.locator("[data-task-id]").last();
    const [box, main] = [await lastRow.boundingBox(), await page.locator("main").boundingBox()];
    expect(box!.y + box!.height).toBeLessThanOrEqual(main!.y + main!.height + 1);
    // Far out of view, the focused row is still in the page and still focused.
    expect(await page.evaluate(() => document.activeElement?.getAttribute("data-task-id"))).toBe(first);

    // From the first row, Tab walks on past the rows that were drawn at first.
    await page.locator("main").evaluate((main) => (main.scrollTop = 0));
    await row(first).focus();
    const focusedTask = () => page.evaluate(() => document.activeElement?.closest("[data-task-id]")?.getAttribute("data-task-id"));
    let reached: string | null | undefined;
    for (let press = 0; press < 400 && (!reached || atTop.includes(reached)); press += 1) {
      await page.keyboard.press("Tab");
      reached = await focusedTask();
      expect(reached, "focus stays in the list").toBeTruthy();
    }
    expect(atTop).not.toContain(reached);
    await shot("queue-keyboard");
  }, 180_000);

  test("dispatches a failed task again from its detail drawer and explains its node", async () => {
    const { tasks } = await get<TaskList>("/buyer/cluster/tasks?limit=200");
    const failed = tasks.find((t) => t.status === "failed" && t.buyerTaskId);
    expect(failed).toBeDefined();
    await page.goto(`${sim.baseUrl}/tasks/live?id=${encodeURIComponent(failed!.id)}`);
    const drawer = page.locator("section[role='dialog']").first();
    await drawer.getByText("执行生命周期").waitFor();
    // The list behind the drawer is shown too, not an empty queue.
    await expect.poll(() => page.locator("[data-task-id]").count(), { timeout: 15_000 }).toBeGreaterThan(0);
    await drawer.getByRole("tab", { name: "失败诊断" }).click();
    await drawer.getByText("下一步可能的动作:").waitFor();
    await shot("task-detail-failed");

    await drawer.getByRole("button", { name: "派发原因" }).click();
    await expectPath(page, `/tasks/live?id=${encodeURIComponent(failed!.id)}&decision=${encodeURIComponent(failed!.buyerTaskId!)}`);
    const decision = page.getByRole("dialog", { name: /为什么是这个节点/ });
    await decision.getByText(/候选节点\(共 [1-9]\d*\)/).waitFor();
    expect(await decision.locator("tbody tr").count()).toBeGreaterThan(0);
    await shot("decision-drawer");
    await page.keyboard.press("Escape");
    await expectPath(page, `/tasks/live?id=${encodeURIComponent(failed!.id)}`);

    await drawer.getByRole("button", { name: "重派" }).click();
    await page.getByText("已重派").first().waitFor();
    await expect
      .poll(async () => (await get<TaskList>("/buyer/cluster/tasks?limit=500")).tasks.find((t) => t.id === failed!.id)?.attempt, {
        timeout: 15_000,
      })
      .toBe((failed!.attempt ?? 0) + 1);
    await drawer.getByText(`第 ${(failed!.attempt ?? 0) + 2} 次`, { exact: true }).waitFor();
    await expect.poll(() => drawer.getByRole("button", { name: "重派" }).count(), { timeout: 15_000 }).toBe(0);
  }, 180_000);
});

describe("failure analysis", () => {
  test("groups the simulator's failures by category", async () => {
    await setPaused(true);
    const { tasks } = await get<TaskList>("/buyer/cluster/tasks?status=failed&limit=200");
    const expected = groupFailures<TaskRecord>(tasks);
    await page.goto(`${sim.baseUrl}/tasks/failures`);
    await page.locator("tr[data-category]").first().waitFor();
    const shown = await page.locator("tr[data-category]").evaluateAll((rows) => rows.map((r) => r.getAttribute("data-category")));
    expect(shown).toEqual(expected.map((g) => g.category));
    const top = page.locator(`tr[data-category="${expected[0]!.category}"]`);
    expect(await top.innerText()).toContain(failureCategoryByKey(expected[0]!.category).label);
    expect(await top.innerText()).toContain(String(expected[0]!.count));
    await shot("failure-analysis");
  });
});

describe("under injected faults", () => {
  test("views show their error panels and recover once the faults stop", async () => {
    await sim.control("PUT", "/faults", { errorRate: 1, pathPrefix: "/buyer/cluster" });
    await page.goto(`${sim.baseUrl}/`);
    await page.getByText("集群总览加载失败").waitFor({ timeout: 30_000 });
    await shot("dashboard-error");
    await page.goto(`${sim.baseUrl}/tasks/live`);
    await page.getByText("加载失败").waitFor({ timeout: 30_000 });
    await page.goto(`${sim.baseUrl}/tasks/failures`);
    await page.getByText("加载失败").waitFor({ timeout: 30_000 });

    await sim.control("DELETE", "/faults");
    await page.locator("tr[data-category]").first().waitFor({ timeout: 45_000 });
    await expect.poll(() => page.getByText("加载失败").count(), { timeout: 15_000 }).toBe(0);
    await page.goto(`${sim.baseUrl}/`);
    await page.getByTestId("summary-cards").getByText(/^\d+ \/ \d+$/).first().waitFor();
    expect(await page.getByText("集群总览加载失败").count()).toBe(0);
  }, 240_000);
});
