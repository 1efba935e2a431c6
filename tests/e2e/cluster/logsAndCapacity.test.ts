import { mkdir, readFile } from "node:fs/promises";
import path from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import type { ClusterNodeList, NodeLogPage, NodeScoreList } from "../../../console/cluster/api/types";
import { countCapacity } from "../../../console/cluster/capacity/capacityRules";
import {
  expectPath,
  launchBrowser,
  repoRoot,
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
let nodeId: string;
let nodeName: string;

const shotDir = path.join(repoRoot, "test-output/screens");
const lines = () => page.getByTestId("log-lines");
const rows = () => page.locator("[data-log-row]");
const subtitle = () => page.getByText(/^\d+ \/ \d+ 条\(筛选后\)$/);
const counts = async () => {
  const [shown, kept] = (await subtitle().innerText()).match(/\d+/g)!.map(Number);
  return { shown: shown!, kept: kept! };
};
// The three pickers of the filter panel, in their order on the page.
const PICKERS = ["节点", "级别", "组件"];
const choose = async (field: string, option: string | RegExp, on: Page = page) => {
  await on.locator('main button[data-slot="trigger"]').nth(PICKERS.indexOf(field)).click();
  await on.getByRole("option", { name: option, exact: true }).click();
};
// A node's entry also names its region and state.
const nodeOption = () => new RegExp(`^${nodeName}\\b`);
const rowLevels = () => rows().evaluateAll((all) => all.map((row) => row.children[1]!.textContent ?? ""));
const rowMessages = () => rows().evaluateAll((all) => all.map((row) => row.children[3]!.textContent ?? ""));
const distanceFromBottom = () => lines().evaluate((box) => box.scrollHeight - box.scrollTop - box.clientHeight);

beforeAll(async () => {
  await mkdir(shotDir, { recursive: true });
  sim = await startSimulator(["--no-access-log"]);
  get = await clusterReader(sim);
  const online = (await get<ClusterNodeList>("/buyer/cluster/nodes?status=online")).nodes;
  nodeId = online[0]!.id;
  nodeName = online[0]!.nodeName;
  // A chatty node: a new page of lines at every 3 s re-read.
  await sim.control("POST", "/cluster", { nodeLogRate: { node: nodeId, linesPerSecond: 40 } });
  browser = await launchBrowser({ viewport: { width: 1440, height: 1000 } });
  page = await browser.newPage();
  page.setDefaultTimeout(45_000);
  await signInAs(page, sim, "demo", "admin");
});
afterAll(async () => {
  await browser?.close();
  await sim?.stop();
});

describe("logs console", () => {
  test("picks a node and keeps a tail longer than one page, newest line in view", async () => {
    await page.goto(`${sim.baseUrl}/logs`);
    await expectPath(page, "/cluster/logs");
    await page.getByText("请选择节点").waitFor();
    await choose("节点", nodeOption());
    await page.getByText(`日志输出 · ${nodeId}`).waitFor();
    await rows().first().waitFor();

    // Lines keep arriving; what scrolled out of the server's latest 200 is still kept.
    await expect.poll(async () => (await counts()).kept, { timeout: 45_000 }).toBeGreaterThan(260);
    const server = await get<NodeLogPage>(`/buyer/cluster/nodes/${nodeId}/logs?limit=500`);
    const serverMessages = new Set(server.entries.map((e) => e.message));
    const shownMessages = await rowMessages();
    expect(shownMessages.filter((m) => serverMessages.has(m)).length).toBeGreaterThan(0);
    // Only the rows in view are in the page, and following keeps the newest one in view.
    expect(await rows().count()).toBeLessThan(80);
    await expect.poll(distanceFromBottom).toBeLessThan(10);

    // Messages wrap by default: nothing runs past the box's right edge, and a long message
    // takes a row taller than one line; the switch brings back one line each.
    const wrapSwitch = page.getByRole("switch", { name: "自动换行" });
    expect(await wrapSwitch.isChecked()).toBe(true);
    const overflow = () => lines().evaluate((box) => box.scrollWidth - box.clientWidth);
    const tallestRow = () =>
      page.locator("[data-log-row]").evaluateAll((all) => Math.max(...all.map((row) => row.getBoundingClientRect().height)));
    await page.setViewportSize({ width: 640, height: 1000 });
    await expect.poll(overflow).toBeLessThanOrEqual(0);
    await expect.poll(tallestRow, { timeout: 30_000 }).toBeGreaterThan(30);
    await wrapSwitch.click({ force: true });
    await expect.poll(overflow).toBeGreaterThan(0);
    expect(await tallestRow()).toBeLessThanOrEqual(24);
    await wrapSwitch.click({ force: true });
    await expect.poll(distanceFromBottom).toBeLessThan(10);
    await page.setViewportSize({ width: 1440, height: 1000 });
  });

  test("filters by level in lower case and by keyword, marking the matches", async () => {
    await choose("级别", "warn");
    // The rows read before the filter stay on screen until its own answer arrives.
    await expect.poll(async () => new Set((await rowLevels()).map((l) => l.toLowerCase())), { timeout: 30_000 }).toEqual(new Set(["warn"]));
    await choose("级别", "全部");

    await page.getByLabel("关键词").fill("PING");
    await expect.poll(async () => (await rowMessages()).length, { timeout: 30_000 }).toBeGreaterThan(0);
    for (const message of await rowMessages()) expect(message.toLowerCase()).toContain("ping");
    expect(await page.locator("[data-log-row] mark").first().innerText()).toMatch(/^ping$/i);
    const { shown, kept } = await counts();
    expect(shown).toBeLessThan(kept);
    await page.screenshot({ path: path.join(shotDir, "logs-filtered-light.png") });
  });

  test("a copied link reopens the filtered view in a fresh page", async () => {
    await choose("级别", "warn");
    await page.getByLabel("关键词").fill("超时 ping");
    await browser.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: sim.baseUrl });
    await page.getByRole("button", { name: "复制链接" }).click();
    await page.getByText("链接已复制").first().waitFor();
    const link = await page.evaluate(() => navigator.clipboard.readText());
    expect(new URL(link).pathname).toMatch(/\/logs$/);
    expect(Object.fromEntries(new URL(link).searchParams)).toEqual({ node: nodeId, level: "warn", keyword: "超时 ping" });

    const fresh = await browser.newPage();
    try {
      await fresh.goto(link);
      await fresh.getByText(`日志输出 · ${nodeId}`).waitFor();
      await expect.poll(() => fresh.getByLabel("关键词").inputValue()).toBe("超时 ping");
      expect(await fresh.locator('main button[data-slot="trigger"]').nth(PICKERS.indexOf("级别")).innerText()).toContain("warn");
    } finally {
      await fresh.close();
    }
    await choose("级别", "全部");
    await page.getByLabel("关键词").fill("PING");
  });

  test("exports the filtered lines as a text file, and refuses when nothing matches", async () => {
    const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "导出" }).click()]);
    expect(download.suggestedFilename()).toMatch(new RegExp(`^cluster-node-${nodeId}-logs-\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d\\.txt$`));
    const text = await readFile((await download.path())!, "utf8");
    const exported = text.split("\n");
    const toast = await page.getByText(/^已导出 \d+ 条$/).first().innerText();
    expect(exported).toHaveLength(Number(toast.match(/\d+/)![0]));
    for (const line of exported) expect(line).toMatch(/^\[\S+\] \[(INFO|WARN|WARNING|ERROR|DEBUG)\] \[[a-z_]+\] .*ping/i);

    await page.getByLabel("关键词").fill("no line says this");
    await page.getByText("无日志匹配").waitFor();
    let downloaded = false;
    page.once("download", () => (downloaded = true));
    await page.getByRole("button", { name: "导出" }).click();
    await page.getByText("当前无日志可导出").waitFor();
    expect(downloaded).toBe(false);
    await page.getByLabel("关键词").fill("");
  });

  test("scrolling up pauses following; the new-lines button and the End key resume it", async () => {
    await rows().first().waitFor();
    // Enough lines to scroll through: on a slow run the list may still be filling after the last filter.
    await expect.poll(() => lines().evaluate((box) => box.scrollHeight - box.clientHeight), { timeout: 30_000 }).toBeGreaterThan(300);
    await lines().hover();
    await page.mouse.wheel(0, -3_000);
    await page.getByRole("button", { name: "跟随最新" }).waitFor();
    const topBefore = await rows().first().getAttribute("data-seq");
    const newLines = page.getByRole("button", { name: /^\d+ 条新日志$/ });
    await newLines.waitFor({ timeout: 30_000 });
    await page.screenshot({ path: path.join(shotDir, "logs-paused-light.png") });
    // While paused, arriving lines do not move what the operator is reading.
    expect(await rows().first().getAttribute("data-seq")).toBe(topBefore);

    await newLines.click();
    await page.getByRole("button", { name: "暂停跟随" }).waitFor();
    await expect.poll(distanceFromBottom).toBeLessThan(10);
    await expect.poll(() => newLines.count()).toBe(0);

    await page.mouse.wheel(0, -3_000);
    await page.getByRole("button", { name: "跟随最新" }).waitFor();
    await lines().focus();
    await page.keyboard.press("End");
    await page.getByRole("button", { name: "暂停跟随" }).waitFor();
    await expect.poll(distanceFromBottom).toBeLessThan(10);
  });
});

describe("capacity scores", () => {
  test("counts and lists what the server scores", async () => {
    await sim.control("POST", "/cluster", { paused: true });
    try {
      const { scores } = await get<NodeScoreList>("/buyer/cluster/nodes/scores");
      const expected = countCapacity(scores);
      await page.goto(`${sim.baseUrl}/cluster/capacity`);
      const cards = page.getByTestId("capacity-cards");
      await expect.poll(() => cards.innerText(), { timeout: 15_000 }).toContain("节点总数");
      await page.locator("[data-node-id]").first().waitFor();
      const card = async (label: string) => (await cards.getByText(label, { exact: true }).locator("..").innerText()).split("\n")[0];
      expect([await card("节点总数"), await card("健康"), await card("高风险"), await card("饱和")]).toEqual(
        [expected.total, expected.healthy, expected.highRisk, expected.saturated].map(String),
      );
      expect(await page.locator("[data-node-id]").count()).toBe(scores.length);
      const scored = scores.find((s) => s.sampleN)!;
      const cells = await page.locator(`[data-node-id="${scored.nodeId}"] td`).allInnerTexts();
      expect(cells[2]).toBe(`${(Number(scored.successRate) * 100).toFixed(1)}%`);
      expect(cells[5]).toBe(`${(Number(scored.riskSignalRate) * 100).toFixed(2)}%`);
      expect(cells[6]).toBe(`n=${scored.sampleN}`);
      await page.screenshot({ path: path.join(shotDir, "capacity-light.png"), fullPage: true });
    } finally {
      await sim.control("POST", "/cluster", { paused: false });
    }
  });

  test("both views in the dark theme", async () => {
    const dark = await launchBrowser({ colorScheme: "dark", viewport: { width: 1440, height: 1000 } });
    try {
      const darkPage = await dark.newPage();
      darkPage.setDefaultTimeout(45_000);
      await signInAs(darkPage, sim, "demo", "admin");
      await darkPage.goto(`${sim.baseUrl}/cluster/capacity`);
      await darkPage.locator("[data-node-id]").first().waitFor();
      await darkPage.screenshot({ path: path.join(shotDir, "capacity-dark.png"), fullPage: true });
      await darkPage.goto(`${sim.baseUrl}/cluster/logs`);
      await choose("节点", nodeOption(), darkPage);
      await darkPage.locator("[data-log-row]").first().waitFor();
      await darkPage.getByLabel("关键词").fill("task");
      await darkPage.locator("[data-log-row] mark").first().waitFor();
      await darkPage.screenshot({ path: path.join(shotDir, "logs-dark.png") });
    } finally {
      await dark.close();
    }
  });
});
