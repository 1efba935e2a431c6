import { mkdir } from "node:fs/promises";
import path from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import type { ClusterNodeList, VmRecord } from "../../../console/cluster/api/types";
import { isEnrollable } from "../../../console/cluster/tables/vmFleet";
import { launchBrowser, outputDir, signInAs, startSimulator, type LaunchedBrowser, type RunningSimulator } from "../harness";
import { clusterReader } from "./clusterApiClient";

// The large tables against a thousand nodes: what is in the page stays small, and the keyboard,
// the drawer's focus return and select-all still reach every row.
let sim: RunningSimulator;
let browser: LaunchedBrowser;
let page: Page;
let get: Awaited<ReturnType<typeof clusterReader>>;

const shotDir = path.join(outputDir, "large-tables");
const focusedNode = () => page.evaluate(() => document.activeElement?.closest("tr[data-node-id]")?.getAttribute("data-node-id"));
const elementCount = () => page.evaluate(() => document.getElementsByTagName("*").length);

beforeAll(async () => {
  await mkdir(shotDir, { recursive: true });
  sim = await startSimulator(["--no-access-log", "--scenario", "large"], 60_000);
  get = await clusterReader(sim);
  browser = await launchBrowser({ viewport: { width: 1440, height: 900 } });
  page = await browser.newPage();
  page.setDefaultTimeout(45_000);
  await signInAs(page, sim, "demo", "admin");
}, 120_000);
afterAll(async () => {
  await browser?.close();
  await sim?.stop();
});

describe("large tables", () => {
  test("the nodes list draws a window of rows, End reaches the last node and the drawer gives focus back to it", async () => {
    const { nodes } = await get<ClusterNodeList>("/buyer/cluster/nodes");
    expect(nodes.length).toBeGreaterThanOrEqual(1000);
    await page.goto(`${sim.baseUrl}/nodes`);
    const table = page.getByRole("table", { name: "集群节点" });
    await table.locator("tr[data-node-id]").first().waitFor();
    // The list may move on between the two reads by a node or two.
    expect(Math.abs(Number(await table.getAttribute("aria-rowcount")) - (nodes.length + 1))).toBeLessThan(5);
    expect(await table.locator("tr[data-node-id]").count()).toBeLessThan(60);

    await table.locator("tr[data-node-id]").first().focus();
    await page.keyboard.press("End");
    const last = page.locator("tr[data-node-id]:focus");
    await expect.poll(() => last.getAttribute("aria-rowindex")).toBe(await table.getAttribute("aria-rowcount"));
    const lastId = await focusedNode();
    // The view follows the focus to the end: the rows at the top are no longer drawn.
    await expect.poll(() => table.locator(`tr[data-node-id]`).first().getAttribute("aria-rowindex")).not.toBe("2");

    await page.keyboard.press("Enter");
    const drawer = page.getByRole("dialog", { name: /节点详情/ });
    await drawer.getByText("节点能力(capabilities)").waitFor();
    // The drawer takes the focus once it has opened; Escape before that reaches the row.
    await expect.poll(() => drawer.evaluate((element) => element.contains(document.activeElement))).toBe(true);
    await page.keyboard.press("Escape");
    await expect.poll(() => drawer.count(), { timeout: 15_000 }).toBe(0);
    await expect.poll(focusedNode).toBe(lastId);
    await page.keyboard.press("ArrowUp");
    await expect.poll(async () => Number(await page.locator("tr[data-node-id]:focus").getAttribute("aria-rowindex"))).toBe(nodes.length);
  }, 90_000);

  test("select-all over the whole fleet ticks exactly the machines that can become nodes", async () => {
    await page.goto(`${sim.baseUrl}/nodes/fleet`);
    await page.locator("tr[data-vm-id]").first().waitFor();
    expect(await page.locator("tr[data-vm-id]").count()).toBeLessThan(60);
    await page.getByRole("checkbox", { name: "全选可部署 VM" }).check({ force: true });
    const picked = Number((await page.getByText(/^已选 \d+$/).innerText()).replace("已选 ", ""));
    const enrollable = (await get<VmRecord[]>("/buyer/cluster/vm-fleet")).filter(isEnrollable).length;
    expect(enrollable).toBeGreaterThan(0);
    // A machine may change state between the page's read and this one.
    expect(Math.abs(picked - enrollable)).toBeLessThanOrEqual(2);
  }, 60_000);

  test.each([
    ["/nodes", "tr[data-node-id]"],
    ["/nodes/fleet", "tr[data-vm-id]"],
    ["/cluster/capacity", "tr[data-node-id]"],
    ["/platform/vm-ops", "tr[data-vm-id]"],
  ])("%s holds fewer than 3,000 elements, light and dark", async (route, row) => {
    for (const scheme of ["light", "dark"] as const) {
      await page.emulateMedia({ colorScheme: scheme });
      await page.goto(`${sim.baseUrl}${route}`);
      await page.locator(row).first().waitFor();
      expect(await elementCount()).toBeLessThan(3000);
      await page.screenshot({ path: path.join(shotDir, `${route.slice(1).replaceAll("/", "-")}-${scheme}.png`) });
    }
    await page.emulateMedia({ colorScheme: "light" });
  }, 60_000);
});
