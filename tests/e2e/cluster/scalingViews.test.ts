import { mkdir } from "node:fs/promises";
import path from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import type { AutoscaleConfig } from "../../../console/cluster/api/types";
import { launchBrowser, outputDir, signInAs, startSimulator, type LaunchedBrowser, type RunningSimulator } from "../harness";
import { clusterReader } from "./clusterApiClient";

let sim: RunningSimulator;
let browser: LaunchedBrowser;
let page: Page;
let get: Awaited<ReturnType<typeof clusterReader>>;

const shotDir = path.join(outputDir, "scaling");
const shot = (target: Page, name: string) => target.screenshot({ path: path.join(shotDir, `${name}.png`), fullPage: true });
const stored = () => get<AutoscaleConfig>("/buyer/cluster/autoscale");

beforeAll(async () => {
  await mkdir(shotDir, { recursive: true });
  sim = await startSimulator(["--no-access-log"]);
  get = await clusterReader(sim);
  browser = await launchBrowser({ viewport: { width: 1440, height: 900 } });
  page = await browser.newPage();
  page.setDefaultTimeout(45_000);
  await signInAs(page, sim, "demo", "admin");
});
afterAll(async () => {
  await browser?.close();
  await sim?.stop();
});

describe("autoscale", () => {
  test("a changed minimum is saved and read back", async () => {
    const before = await stored();
    const wanted = String((before.minNodes ?? 0) + 1);
    await page.goto(`${sim.baseUrl}/scaling/autoscale`);
    const minimum = page.getByLabel("最小节点数");
    await expect.poll(() => minimum.inputValue(), { timeout: 20_000 }).toBe(String(before.minNodes));
    await minimum.fill(wanted);
    await page.getByRole("button", { name: "保存策略" }).click();
    await page.getByText("伸缩策略已保存").first().waitFor();
    await expect.poll(async () => (await stored()).minNodes, { timeout: 15_000 }).toBe(Number(wanted));
    expect((await stored()).maxNodes).toBe(before.maxNodes);

    await page.reload();
    await expect.poll(() => page.getByLabel("最小节点数").inputValue(), { timeout: 20_000 }).toBe(wanted);
    await page.getByTestId("cost-cards").getByText(/^\$\d+$/).first().waitFor();
    await shot(page, "autoscale-light");
  });

  test("a minimum above the maximum cannot be saved", async () => {
    await page.goto(`${sim.baseUrl}/scaling/autoscale`);
    const maximum = page.getByLabel("最大节点数");
    await expect.poll(() => maximum.inputValue(), { timeout: 20_000 }).not.toBe("");
    await page.getByLabel("最小节点数").fill(String(Number(await maximum.inputValue()) + 1));
    await page.getByText("不能大于最大节点数").waitFor();
    expect(await page.getByRole("button", { name: "保存策略" }).isDisabled()).toBe(true);
  });
});

describe("budget and alerts", () => {
  test("a malformed recipient is refused and the 30-day chart is drawn", async () => {
    await page.goto(`${sim.baseUrl}/scaling/budget`);
    await page.getByTestId("budget-cards").getByText(/^\$\d+\.\d\d$/).first().waitFor();
    await shot(page, "budget-light");

    await page.getByRole("tab", { name: "告警通道" }).click();
    const mail = page.getByRole("switch", { name: "邮箱" });
    if (!(await mail.isChecked())) await mail.click({ force: true });
    const recipients = page.getByLabel("收件人(多个用英文逗号分隔)");
    await recipients.fill("ops@example.com, oncall@localhost");
    await page.getByText("邮箱格式不正确").waitFor();
    expect(await page.getByRole("button", { name: "保存通道" }).isDisabled()).toBe(true);
    await recipients.fill("ops@example.com, oncall@example.com");
    await page.getByRole("button", { name: "保存通道" }).click();
    await expect.poll(async () => (await stored()).alertEmailTo, { timeout: 15_000 }).toBe("ops@example.com, oncall@example.com");
    await shot(page, "budget-channels-light");

    // A channel switched off again holds its text back from neither side.
    await recipients.fill("bad");
    await mail.click({ force: true });
    await page.getByRole("button", { name: "保存通道" }).click();
    await expect.poll(async () => (await stored()).alertEmailEnabled, { timeout: 15_000 }).toBe(false);
    expect((await stored()).alertEmailTo).toBe("bad");

    await page.getByRole("tab", { name: "30 天成本" }).click();
    const chart = page.getByTestId("cost-chart");
    await chart.locator("path.recharts-area-area").first().waitFor();
    expect(await chart.locator(".recharts-xAxis .recharts-cartesian-axis-tick").count()).toBeGreaterThan(1);
    await page.getByText(/^累计 \$\d+\.\d\d · 单价 \$[\d.]+\/node-hour$/).waitFor();
    await shot(page, "budget-chart-light");
  });
});

describe("regions", () => {
  test("preferred regions are saved in click order", async () => {
    await page.goto(`${sim.baseUrl}/scaling/regions`);
    await page.getByTestId("region-cards").locator("[data-region]").first().waitFor();
    const toggle = (code: string) => page.locator(`button[data-region="${code}"]`);
    // Start from an empty choice, then pick two regions.
    for (const code of (await stored()).preferredRegions ?? []) await toggle(code).click();
    await toggle("eu-west-1").click();
    await toggle("us-east-1").click();
    await page.getByRole("button", { name: "保存", exact: true }).click();
    await page.getByText("优先区域已保存").first().waitFor();
    await expect.poll(async () => (await stored()).preferredRegions, { timeout: 15_000 }).toEqual(["eu-west-1", "us-east-1"]);
    await expect.poll(() => page.getByRole("button", { name: "保存", exact: true }).isDisabled(), { timeout: 15_000 }).toBe(true);
    await shot(page, "regions-light");
  });
});

describe("dark theme", () => {
  test("the three views in dark", async () => {
    const dark = await launchBrowser({ colorScheme: "dark", viewport: { width: 1440, height: 900 } });
    try {
      const darkPage = await dark.newPage();
      darkPage.setDefaultTimeout(45_000);
      await signInAs(darkPage, sim, "demo", "admin");
      for (const [route, ready, name] of [
        ["/scaling/autoscale", "cost-cards", "autoscale-dark"],
        ["/scaling/budget", "budget-cards", "budget-dark"],
        ["/scaling/regions", "region-cards", "regions-dark"],
      ] as const) {
        await darkPage.goto(`${sim.baseUrl}${route}`);
        await darkPage.getByTestId(ready).waitFor();
        await darkPage.getByText(/\d/).first().waitFor();
        await shot(darkPage, name);
      }
      await darkPage.goto(`${sim.baseUrl}/scaling/budget`);
      await darkPage.getByRole("tab", { name: "30 天成本" }).click();
      await darkPage.getByTestId("cost-chart").locator("path.recharts-area-area").first().waitFor();
      await shot(darkPage, "budget-chart-dark");
    } finally {
      await dark.close();
    }
  });
});
