import path from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { launchBrowser, outputDir, signInAs, startSimulator, type LaunchedBrowser, type RunningSimulator } from "../harness";

// The browser pool with a thousand nodes (the simulator's large scenario). A guard against the
// page freezing again, not a measurement: bench/scale measures it.

let sim: RunningSimulator;
let browser: LaunchedBrowser;
let page: Page;

// Long tasks from the page's first script on, in page time.
const recordLongTasks = () => {
  const tasks: { start: number; duration: number }[] = [];
  (window as unknown as { __longTasks: typeof tasks }).__longTasks = tasks;
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) tasks.push({ start: entry.startTime, duration: entry.duration });
  }).observe({ type: "longtask", buffered: true });
};
const longTasks = () => page.evaluate(() => (window as unknown as { __longTasks: { start: number; duration: number }[] }).__longTasks);

beforeAll(async () => {
  sim = await startSimulator(["--no-access-log", "--scenario", "large"], 60_000);
  browser = await launchBrowser({ viewport: { width: 1440, height: 900 } });
  page = await browser.newPage();
  page.setDefaultTimeout(30_000);
  await signInAs(page, sim, "demo", "admin");
  await page.addInitScript(recordLongTasks);
});
afterAll(async () => {
  await browser?.close();
  await sim?.stop();
});

describe("browser pool at a thousand nodes", () => {
  test("opens and stays open with no task over 200 ms, drawing only the nodes near the view", async () => {
    await page.goto(`${sim.baseUrl}/browser-pool`);
    await page.getByText("1000 个节点").waitFor();
    await page.locator("[data-node-pool]").first().waitFor();
    // Two refreshes of the pool and the event stream meanwhile.
    await page.waitForTimeout(5_000);
    const longest = Math.max(0, ...(await longTasks()).map((t) => t.duration));
    expect(longest, "longest main-thread task").toBeLessThan(200);
    expect(await page.locator("[data-node-pool]").count()).toBeLessThan(100);
    await page.screenshot({ path: path.join(outputDir, "browser-pool-1000-nodes.png") });
  });

  test("a node's instances are reached by keyboard, also far down the list", async () => {
    await page.goto(`${sim.baseUrl}/browser-pool`);
    const filter = page.getByRole("textbox", { name: "筛选节点" });
    await page.locator("[data-node-pool]").first().waitFor();
    await filter.focus();
    // From the filter: past its clear button to the first node, then to the last one.
    const firstToggle = page.locator("[data-node-toggle]").first();
    for (let tab = 0; tab < 3 && !(await firstToggle.evaluate((el) => el === document.activeElement)); tab += 1) {
      await page.keyboard.press("Tab");
    }
    expect(await firstToggle.evaluate((el) => el === document.activeElement)).toBe(true);
    await page.keyboard.press("End");
    const focusedNode = () => page.evaluate(() => document.activeElement?.closest<HTMLElement>("[data-node-pool]")?.dataset["nodePool"]);
    await expect.poll(focusedNode).toBeTruthy();
    await page.keyboard.press("ArrowUp");
    const nodeId = await focusedNode();
    await page.keyboard.press("Enter");

    const row = page.locator(`[data-node-pool="${nodeId}"]`);
    await expect.poll(() => row.locator("[data-node-toggle]").getAttribute("aria-expanded")).toBe("true");
    // Its details follow the summary line: a destroy button per instance, or the reason there are none.
    const details = row.locator("[id^='pool-node-']");
    await details.waitFor();
    const destroy = details.getByRole("button", { name: /^销毁实例 :/ });
    if ((await destroy.count()) > 0) {
      await page.keyboard.press("Tab");
      expect(await destroy.first().evaluate((el) => el === document.activeElement)).toBe(true);
    } else {
      await details.getByText(/lazy 池待激活|该节点无实例|agent 不可达/).first().waitFor();
    }
    // The node scrolled into view with the focus; the page kept it drawn while the list refreshed.
    await page.waitForTimeout(3_500);
    expect(await row.count()).toBe(1);
  });
});
