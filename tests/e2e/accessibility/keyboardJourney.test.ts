import type { Locator, Page } from "playwright-core";
import { afterAll, beforeAll, expect, test } from "vitest";
import type { ClusterNodeList, TaskList } from "../../../console/cluster/api/types";
import { clusterReader } from "../cluster/clusterApiClient";
import { DEMO_PASSWORD, expectPath, launchBrowser, startSimulator, type LaunchedBrowser, type RunningSimulator } from "../harness";

// An operator's round through the console with the keyboard alone: every step is a key press,
// every stop of the focus shows a focus ring, and closing a drawer gives the focus back.

let sim: RunningSimulator;
let browser: LaunchedBrowser;
let page: Page;
const withoutRing: string[] = [];

beforeAll(async () => {
  sim = await startSimulator(["--no-access-log"]);
  browser = await launchBrowser({ viewport: { width: 1440, height: 900 } });
  page = await browser.newPage();
  page.setDefaultTimeout(30_000);
});
afterAll(async () => {
  await browser?.close();
  await sim?.stop();
});

/** Whether the focused element draws a focus indicator: an outline or a ring, on itself or, for a text field, on its frame. */
const focusShows = () =>
  page.evaluate(() => {
    const focused = document.activeElement;
    if (!focused || focused === document.body) return true;
    const draws = (element: Element) => {
      const style = getComputedStyle(element);
      return (style.outlineStyle !== "none" && parseFloat(style.outlineWidth) > 0) || style.boxShadow !== "none";
    };
    const frames = focused.matches("input, textarea") ? 4 : 1;
    let element: Element | null = focused;
    for (let level = 0; level < frames && element; level += 1, element = element.parentElement) if (draws(element)) return true;
    return false;
  });

const describeFocus = () => page.evaluate(() => document.activeElement?.outerHTML.slice(0, 140) ?? "none");

/** Presses Tab (or Shift+Tab) until `target` holds the focus, noting every stop without a focus ring. */
async function tabTo(target: Locator, { backwards = false, limit = 250 } = {}): Promise<void> {
  const holds = () => target.first().evaluate((element) => element === document.activeElement || element.contains(document.activeElement)).catch(() => false);
  for (let press = 0; press < limit; press += 1) {
    await page.keyboard.press(backwards ? "Shift+Tab" : "Tab");
    if (!(await focusShows())) withoutRing.push(await describeFocus());
    if (await holds()) return;
  }
  throw new Error(`the keyboard did not reach ${target}`);
}

const focusedAttribute = (name: string) => page.evaluate((attribute) => document.activeElement?.closest(`[${attribute}]`)?.getAttribute(attribute), name);

test("sign in, drain a node and re-dispatch a failed task with the keyboard alone", async () => {
  const get = await clusterReader(sim);
  const { nodes } = await get<ClusterNodeList>("/buyer/cluster/nodes?status=online");
  const victim = nodes[0]!;

  // Sign in.
  page.once("dialog", (dialog) => void dialog.dismiss());
  await page.goto(`${sim.baseUrl}/login`);
  await tabTo(page.getByLabel("公司", { exact: true }));
  await page.keyboard.type("demo");
  await tabTo(page.getByLabel("账号", { exact: true }));
  await page.keyboard.type("admin");
  await tabTo(page.getByLabel("密码", { exact: true }));
  await page.keyboard.type(DEMO_PASSWORD);
  await page.keyboard.press("Enter");
  await page.getByRole("button", { name: "回到主页" }).waitFor();

  // The nodes page from the rail; its menu takes the focus and Escape gives it back.
  const nodesGroup = page.locator("[data-nav-group='cluster']");
  await tabTo(nodesGroup);
  await page.keyboard.press("Enter");
  await expectPath(page, "/nodes");
  await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute("role"))).toBe("menuitem");
  await page.keyboard.press("Escape");
  await expect.poll(() => focusedAttribute("data-nav-group")).toBe("cluster");

  // Filter by the node's region, open its drawer, close it, drain it.
  await tabTo(page.getByRole("textbox", { name: "区域筛选" }));
  await page.keyboard.type(victim.region);
  const row = page.locator(`tr[data-node-id="${victim.id}"]`);
  const rowsOutsideRegion = () =>
    page.locator("tr[data-node-id]").evaluateAll((rows, region) => rows.filter((r) => !r.textContent?.includes(region)).length, victim.region);
  await expect.poll(rowsOutsideRegion, { timeout: 15_000 }).toBe(0);
  await tabTo(row);
  await page.keyboard.press("Enter");
  const nodeDrawer = page.getByRole("dialog", { name: /节点详情/ });
  await nodeDrawer.getByText("节点能力(capabilities)").waitFor();
  // The drawer takes the focus once it has opened; Escape before that reaches the row.
  await expect.poll(() => nodeDrawer.evaluate((element) => element.contains(document.activeElement))).toBe(true);
  await page.keyboard.press("Escape");
  await nodeDrawer.waitFor({ state: "detached" });
  await expect.poll(() => focusedAttribute("data-node-id")).toBe(victim.id);
  await tabTo(row.getByRole("button", { name: "Drain" }));
  await page.keyboard.press("Enter");
  await expect.poll(() => row.getAttribute("data-status"), { timeout: 30_000 }).toMatch(/^(draining|offline)$/);

  // The live queue from the tasks group's menu. The latest unfinished task is failed first, so a
  // failed row is among the first the queue draws whatever the demo cluster did meanwhile.
  await sim.control("POST", "/cluster", { paused: true });
  const { tasks: latest } = await get<TaskList>("/buyer/cluster/tasks?status=pending,dispatched,running&limit=1");
  expect(latest, "the demo cluster has a task in flight").toHaveLength(1);
  expect(await sim.control("POST", "/cluster", { failTask: latest[0]!.id })).not.toHaveProperty("error");
  await tabTo(page.locator("[data-nav-group='tasks']"), { backwards: true });
  await page.keyboard.press("Enter");
  const liveEntry = page.getByRole("menuitem", { name: "实时执行" });
  for (let press = 0; press < 12 && !(await liveEntry.evaluate((item) => item === document.activeElement)); press += 1) await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Enter");
  await expectPath(page, "/tasks/live");
  await expect.poll(() => focusedAttribute("data-nav-group")).toBe("tasks");

  // A failed task: its drawer, 重派, and back to its row.
  const failedRow = page.locator("[data-task-id][data-status='failed']").first();
  await failedRow.waitFor();
  const taskId = (await failedRow.getAttribute("data-task-id"))!;
  await tabTo(page.locator(`[data-task-id="${taskId}"]`));
  await page.keyboard.press("Enter");
  const taskDrawer = page.locator("section[role='dialog']").first();
  await taskDrawer.getByText("执行生命周期").waitFor();
  await tabTo(taskDrawer.getByRole("button", { name: "重派" }));
  await page.keyboard.press("Enter");
  await expect.poll(() => taskDrawer.getByRole("button", { name: "重派" }).count(), { timeout: 15_000 }).toBe(0);
  await page.keyboard.press("Escape");
  await taskDrawer.waitFor({ state: "detached" });
  await expect.poll(() => focusedAttribute("data-task-id")).toBe(taskId);

  expect(withoutRing, "focus stops without a visible focus ring").toEqual([]);
}, 240_000);
