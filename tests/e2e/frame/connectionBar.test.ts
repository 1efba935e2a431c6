import { randomBytes } from "node:crypto";
import { mkdir } from "node:fs/promises";
import path from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { launchBrowser, outputDir, signInAs, startSimulator, type LaunchedBrowser, type RunningSimulator } from "../harness";

// The control plane stops answering and comes back on the same address: one bar says so, the
// page keeps (and dims) what it had, and nothing else speaks up meanwhile.
let sim: RunningSimulator;
let browser: LaunchedBrowser;
let page: Page;

// The same signing secret across the restart keeps the signed-in session valid.
const secret = randomBytes(24).toString("hex");
const shotDir = path.join(outputDir, "connection");
const bar = () => page.getByRole("alert").filter({ hasText: "与控制面失去连接" });
const loadedScripts = () =>
  page.evaluate(() => performance.getEntriesByType("resource").map((entry) => entry.name.split("/").pop() ?? ""));

beforeAll(async () => {
  await mkdir(shotDir, { recursive: true });
  sim = await startSimulator(["--no-access-log", "--jwt-secret", secret]);
  browser = await launchBrowser({ viewport: { width: 1280, height: 800 } });
  page = await browser.newPage();
  page.setDefaultTimeout(45_000);
  await signInAs(page, sim, "demo", "admin");
}, 120_000);
afterAll(async () => {
  await browser?.close();
  await sim?.stop();
});

describe("connection bar", () => {
  test("stopping the simulator shows the bar over the last data; restarting it on the same port clears it", async () => {
    await page.goto(`${sim.baseUrl}/nodes`);
    const rows = page.locator("tr[data-node-id]");
    await rows.first().waitFor();
    const shownRows = await rows.count();
    expect(await bar().count()).toBe(0);

    const port = new URL(sim.baseUrl).port;
    await sim.stop();
    // The node list re-reads every 8 s: its failure brings the bar.
    await expect.poll(() => bar().count(), { timeout: 20_000 }).toBe(1);
    expect(await bar().innerText()).toMatch(/^与控制面失去连接 · 数据更新于 \d\d:\d\d:\d\d · 正在重连…\s*立即重试$/);
    expect(await rows.count()).toBe(shownRows);
    // Older than twice the list's 8 s: the page is dimmed.
    await expect.poll(() => page.locator("main[data-stale-data]").count(), { timeout: 30_000 }).toBe(1);
    await page.screenshot({ path: path.join(shotDir, "connection-lost-light.png") });
    await page.emulateMedia({ colorScheme: "dark" });
    await page.screenshot({ path: path.join(shotDir, "connection-lost-dark.png") });
    await page.emulateMedia({ colorScheme: "light" });
    // Pressing retry with the server still away changes nothing.
    await bar().getByRole("button", { name: "立即重试" }).click();
    await expect.poll(() => bar().count()).toBe(1);

    sim = await startSimulator(["--no-access-log", "--jwt-secret", secret, "--port", port]);
    expect(new URL(sim.baseUrl).port).toBe(port);
    await bar().getByRole("button", { name: "立即重试" }).click({ timeout: 5_000 }).catch(() => undefined);
    // Should the press fall on a probe still under way, the page's own next try comes at most
    // 30 s after that probe ended.
    await page.getByRole("status").filter({ hasText: "已重新连接" }).waitFor({ timeout: 45_000 });
    await page.screenshot({ path: path.join(shotDir, "connection-restored-light.png") });
    expect(await bar().count()).toBe(0);
    await expect.poll(() => page.getByText("已重新连接").count(), { timeout: 10_000 }).toBe(0);
    expect(await page.locator("main[data-stale-data]").count()).toBe(0);
    await rows.first().waitFor();

    // The background refreshes that failed meanwhile asked for no toast.
    expect((await loadedScripts()).filter((name) => name.startsWith("toastRuntime-"))).toEqual([]);
  }, 150_000);
});
