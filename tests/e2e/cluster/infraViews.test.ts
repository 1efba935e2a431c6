import { mkdir } from "node:fs/promises";
import path from "node:path";
import type { Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, test } from "vitest";
import type { ClusterNodeList, PoolState, VmRecord } from "../../../console/cluster/api/types";
import { launchBrowser, outputDir, signInAs, startSimulator, type LaunchedBrowser, type RunningSimulator } from "../harness";
import { clusterReader } from "./clusterApiClient";

let sim: RunningSimulator;
let browser: LaunchedBrowser;
let page: Page;
let get: Awaited<ReturnType<typeof clusterReader>>;

const shotDir = path.join(outputDir, "infra");
const shot = (name: string) => page.screenshot({ path: path.join(shotDir, `${name}.png`), fullPage: true });
const setPaused = (paused: boolean) => sim.control("POST", "/cluster", { paused });

beforeAll(async () => {
  await mkdir(shotDir, { recursive: true });
  // Provisioning phases last tens of seconds each; four times faster keeps the journeys short.
  sim = await startSimulator(["--no-access-log", "--speed", "4"]);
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
afterEach(async () => {
  await setPaused(false);
  await sim.control("DELETE", "/faults");
});

describe("VM fleet", () => {
  test("orders machines and shows them moving through their provisioning phases", async () => {
    const before = new Set((await get<VmRecord[]>("/buyer/cluster/vm-fleet")).map((vm) => vm.id));
    await page.goto(`${sim.baseUrl}/nodes/fleet`);
    await page.locator("[data-vm-id]").first().waitFor();

    await page.getByRole("button", { name: "创建集群节点" }).first().click();
    const dialog = page.getByRole("dialog", { name: /创建集群节点 VM/ });
    const create = dialog.getByRole("button", { name: /^创建 \d+ 台$/ });
    expect(await create.isDisabled()).toBe(true);

    await dialog.getByRole("button", { name: /云账号/ }).click();
    // The toolkit's list lives in a portal that its modal marks hidden to assistive tools.
    await page.locator('[role="option"]').first().click();
    await expect.poll(() => dialog.getByLabel("区域代码").inputValue(), { timeout: 15_000 }).not.toBe("");
    await dialog.getByLabel("数量").fill("35");
    await dialog.getByRole("button", { name: "创建 20 台" }).waitFor();
    await dialog.getByLabel("数量").fill("2");
    await dialog.getByLabel("实例规格").fill("t3.large");
    await dialog.getByTestId("spec-preview").getByText("硬编码表命中").waitFor();
    await shot("fleet-create-dialog");
    await dialog.getByRole("button", { name: "创建 2 台" }).click();
    await page.getByText("已下单创建 2 台节点 VM,开机后自动 bootstrap 注册").first().waitFor();
    await expect.poll(() => dialog.count(), { timeout: 15_000 }).toBe(0);

    const fresh = (await get<VmRecord[]>("/buyer/cluster/vm-fleet")).filter((vm) => !before.has(vm.id));
    expect(fresh).toHaveLength(2);
    const row = page.locator(`[data-vm-id="${fresh[0]!.id}"]`);
    await row.locator('[data-phase="creating"]').waitFor({ timeout: 30_000 });
    // The list refreshes on its own every 15 s; at this speed a phase lasts only seconds, so the
    // next showing may be any later phase.
    await row.locator('[data-phase]:not([data-phase="creating"])').waitFor({ timeout: 45_000 });
    await shot("fleet-provisioning");

    // The dialog starts afresh after a successful order.
    await page.getByRole("button", { name: "创建集群节点" }).first().click();
    expect(await dialog.getByLabel("数量").inputValue()).toBe("1");
    await dialog.getByRole("button", { name: "取消" }).click();
  }, 180_000);

  test("only running machines that are not nodes yet can be selected", async () => {
    await setPaused(true);
    const vms = await get<VmRecord[]>("/buyer/cluster/vm-fleet");
    const enrollable = vms.filter((vm) => (vm.status === "running" || vm.status === "active") && vm.ownerType !== "cluster-node");
    const node = vms.find((vm) => vm.ownerType === "cluster-node")!;
    await page.goto(`${sim.baseUrl}/nodes/fleet`);
    await page.locator(`[data-vm-id="${node.id}"]`).waitFor();
    expect(await page.locator(`[data-vm-id="${node.id}"] input[type=checkbox]`).isDisabled()).toBe(true);
    await page.getByRole("checkbox", { name: "全选可部署 VM" }).check({ force: true });
    await page.getByText(`已选 ${enrollable.length}`).waitFor();
  });
});

describe("cluster nodes", () => {
  test("drains a node, sees it leave, and brings it back online", async () => {
    const { nodes } = await get<ClusterNodeList>("/buyer/cluster/nodes?status=online");
    const victim = nodes[0]!;
    await page.goto(`${sim.baseUrl}/nodes`);
    const row = page.locator(`tr[data-node-id="${victim.id}"]`);
    await row.waitFor();

    // Keyboard: Enter on the row opens its drawer, Escape closes it.
    await row.focus();
    await page.keyboard.press("Enter");
    const drawer = page.getByRole("dialog", { name: /节点详情/ });
    await drawer.getByText("节点能力(capabilities)").waitFor();
    await shot("node-detail");
    await page.keyboard.press("Escape");
    await expect.poll(() => drawer.count(), { timeout: 15_000 }).toBe(0);

    await row.getByRole("button", { name: "Drain" }).click();
    await expect.poll(() => row.getAttribute("data-status"), { timeout: 30_000 }).toMatch(/^(draining|offline)$/);
    // A draining node offers only deletion; once its tasks are done it goes offline.
    await expect.poll(() => row.getAttribute("data-status"), { timeout: 90_000 }).toBe("offline");
    await shot("nodes-offline");
    await row.getByRole("button", { name: "上线" }).click();
    await expect.poll(() => row.getAttribute("data-status"), { timeout: 30_000 }).toBe("online");
  }, 180_000);

  test("the status choice filters the list and the cards count only what is shown", async () => {
    await setPaused(true);
    const { nodes } = await get<ClusterNodeList>("/buyer/cluster/nodes?status=offline");
    await page.goto(`${sim.baseUrl}/nodes`);
    await page.locator("tr[data-node-id]").first().waitFor();
    await page.getByRole("button", { name: /状态筛选/ }).click();
    await page.locator('[role="option"]', { hasText: "离线" }).click();
    await expect
      .poll(async () => new Set(await page.locator("tr[data-node-id]").evaluateAll((rows) => rows.map((r) => r.getAttribute("data-status")))), { timeout: 15_000 })
      .toEqual(new Set(nodes.length ? ["offline"] : []));
    const cards = page.getByTestId("node-stats");
    await expect.poll(() => cards.innerText(), { timeout: 15_000 }).toMatch(new RegExp(`^${nodes.length}\\s+总节点`));
  });

  test("the add dialog lists only machines that can become nodes", async () => {
    await setPaused(true);
    const vms = await get<VmRecord[]>("/buyer/cluster/vm-fleet");
    const listed = vms.filter((vm) => (vm.status === "running" || vm.status === "active") && vm.ownerType !== "cluster-node");
    await page.goto(`${sim.baseUrl}/nodes`);
    await page.getByRole("button", { name: "添加节点" }).first().click();
    const dialog = page.getByRole("dialog", { name: /添加集群节点/ });
    await dialog.getByText("方式三 · 手工跑 agent-node").waitFor();
    if (listed.length === 0) {
      await dialog.getByText("暂无 running 状态的可用 VM —— 用下方「方式二」自动开新机器。").waitFor();
    } else {
      await expect.poll(() => dialog.locator("tr[data-vm-id]").count(), { timeout: 15_000 }).toBe(listed.length);
    }
    await shot("nodes-add-dialog");
    await dialog.getByRole("button", { name: "知道了" }).click();
  });
});

describe("browser pool", () => {
  test("destroys an idle instance and the node replaces it", async () => {
    await setPaused(true);
    const pool = await get<PoolState>("/buyer/cluster/browser-pool");
    const node = pool.byNode!.find((n) => n.instances?.some((i) => i.status === "ready"))!;
    const instance = node.instances!.find((i) => i.status === "ready")!;
    await page.goto(`${sim.baseUrl}/browser-pool`);
    // A pool this small shows its nodes opened; the filter brings this one to the top.
    await page.getByRole("textbox", { name: "筛选节点" }).fill(node.nodeId);
    const panel = page.locator(`[data-node-pool="${node.nodeId}"]`);
    await panel.locator(`tr[data-port="${instance.port}"]`).waitFor();
    await shot("browser-pool");

    // A row at the window's lower edge leaves its popover no room; bring it to the middle first.
    const row = panel.locator(`tr[data-port="${instance.port}"]`);
    await row.evaluate((el) => el.scrollIntoView({ block: "center" }));
    await row.getByRole("button", { name: `销毁实例 :${instance.port}` }).click();
    await page.getByText("节点会自动重建一个干净实例补位。").waitFor();
    await page.getByRole("button", { name: "确认销毁" }).click();
    await page.getByText(`实例 :${instance.port} 已销毁,节点将自动重建`).first().waitFor();
    const after = await get<PoolState>("/buyer/cluster/browser-pool");
    const replaced = after.byNode!.find((n) => n.nodeId === node.nodeId)!.instances!.find((i) => i.port === instance.port);
    expect(replaced?.pid).not.toBe(instance.pid);
    await expect.poll(() => panel.locator(`tr[data-port="${instance.port}"]`).getAttribute("data-status"), { timeout: 15_000 }).toBe("starting");
  });
});

describe("under injected faults", () => {
  test("each view shows its error panel and recovers once the faults stop", async () => {
    await sim.control("PUT", "/faults", { errorRate: 1, pathPrefix: "/buyer/cluster" });
    for (const [address, title] of [
      ["/nodes/fleet", "VM 机队加载失败"],
      ["/nodes", "集群节点加载失败"],
      ["/browser-pool", "浏览器池加载失败"],
    ] as const) {
      await page.goto(`${sim.baseUrl}${address}`);
      await page.getByText(title).waitFor({ timeout: 30_000 });
      await shot(`error${address.replaceAll("/", "-")}`);
    }
    await sim.control("DELETE", "/faults");
    await page.getByRole("button", { name: "重试" }).click();
    await page.locator("[data-node-pool]").first().waitFor({ timeout: 30_000 });
    expect(await page.getByText("浏览器池加载失败").count()).toBe(0);
  }, 180_000);
});

describe("layout", () => {
  test.each([
    [1440, 900],
    [1100, 700],
  ])("at %d × %d no view scrolls sideways, light and dark", async (width, height) => {
    await page.setViewportSize({ width, height });
    for (const theme of ["light", "dark"]) {
      await page.evaluate((t) => localStorage.setItem("tarvel_theme_pref", t), theme);
      for (const [address, ready] of [
        ["/nodes/fleet", "[data-vm-id]"],
        ["/nodes", "tr[data-node-id]"],
        ["/browser-pool", "[data-node-pool]"],
      ] as const) {
        await page.goto(`${sim.baseUrl}${address}`);
        await page.locator(ready).first().waitFor();
        // The content area scrolls on its own; sideways it should never need to.
        const overflow = await page.locator("main").evaluate((main) => main.scrollWidth - main.clientWidth);
        expect(overflow, `${address} at ${width}×${height}`).toBeLessThanOrEqual(0);
        await mkdir(path.join(outputDir, "..", "screens"), { recursive: true });
        await page.screenshot({ path: path.join(outputDir, "..", "screens", `${address.slice(1).replaceAll("/", "-")}-${theme}-${width}x${height}.png`) });
      }
    }
    await page.evaluate(() => localStorage.removeItem("tarvel_theme_pref"));
    await page.setViewportSize({ width: 1440, height: 900 });
  }, 240_000);
});
