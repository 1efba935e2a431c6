import { mkdir } from "node:fs/promises";
import path from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import type { ClusterNode, ClusterNodeList, TaskList, VmRecord } from "../../../console/cluster/api/types";
import { clusterReader } from "../cluster/clusterApiClient";
import { expectPath, launchBrowser, outputDir, signInAs, startSimulator, type LaunchedBrowser, type RunningSimulator } from "../harness";

// The command palette from the keyboard: find a node by a few letters of its name, act on it,
// come back to it as a recent item, and reach a task by an id the console never loaded.
let sim: RunningSimulator;
let browser: LaunchedBrowser;
let page: Page;
let get: Awaited<ReturnType<typeof clusterReader>>;

const shotDir = path.join(outputDir, "palette");
const palette = () => page.getByRole("dialog", { name: "命令面板" });
const field = () => palette().getByRole("combobox");
const activeOption = async () => {
  const id = await field().getAttribute("aria-activedescendant");
  return id ? page.locator(`[id="${id}"]`) : null;
};
const optionTitles = (group: string) =>
  palette().getByRole("group", { name: group, exact: true }).getByRole("option").locator("span:first-child").allInnerTexts();

beforeAll(async () => {
  await mkdir(shotDir, { recursive: true });
  sim = await startSimulator(["--no-access-log"]);
  get = await clusterReader(sim);
  browser = await launchBrowser({ viewport: { width: 1280, height: 800 } });
  page = await browser.newPage();
  await signInAs(page, sim, "demo", "admin");
}, 120_000);
afterAll(async () => {
  await browser?.close();
  await sim?.stop();
});

describe("command palette", () => {
  test("three letters of a node's name find it; Drain from the palette drains it", async () => {
    const { nodes } = await get<ClusterNodeList>("/buyer/cluster/nodes");
    // "edge-euw1-05" → "eu5": the region's first two letters and the number's last digit.
    const target = nodes.find((node) => node.status === "online" && /^edge-[a-z]+\d-\d5$/.test(node.nodeName)) as ClusterNode;
    expect(target).toBeDefined();
    const letters = `${target.nodeName.split("-")[1]!.slice(0, 2)}${target.nodeName.slice(-1)}`;

    await page.getByRole("button", { name: "深色" }).focus();
    await page.keyboard.press("Control+k");
    await expect.poll(() => field().evaluate((el) => el === document.activeElement)).toBe(true);
    await field().fill(letters);
    await expect.poll(() => optionTitles("节点")).toContain(target.nodeName);
    expect((await optionTitles("节点"))[0]).toBe(target.nodeName);
    // The list is a listbox the field points into, its first option active.
    expect(await field().getAttribute("aria-controls")).toBe(await palette().getByRole("listbox").getAttribute("id"));
    expect(await (await activeOption())!.getAttribute("aria-selected")).toBe("true");
    expect(await (await activeOption())!.innerText()).toContain(target.nodeName);
    await page.screenshot({ path: path.join(shotDir, "palette-light.png") });

    await page.keyboard.press("Enter");
    await expect.poll(() => optionTitles(`操作 · ${target.nodeName}`)).toEqual(["打开详情", "查看日志", "Drain", "复制 ID"]);
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    expect(await (await activeOption())!.innerText()).toBe("Drain");
    await page.keyboard.press("Enter");

    await page.getByText(`${target.nodeName}: Drain 已提交`).waitFor();
    await expect.poll(() => palette().count()).toBe(0);
    // A drained node without tasks goes offline soon after.
    await expect.poll(async () => (await get<ClusterNode>(`/buyer/cluster/nodes/${target.id}`)).status).toMatch(/^(draining|offline)$/);
    // Focus is back where it was before the palette opened.
    expect(await page.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.textContent)).toContain("深色");

    // Opened again with an empty field, the node leads as a recent item; Escape closes.
    await page.keyboard.press("Control+k");
    expect((await optionTitles("最近打开"))[0]).toBe(target.nodeName);
    await page.keyboard.press("Escape");
    await expect.poll(() => palette().count()).toBe(0);

    // Its detail: the nodes page opens with the node's drawer, and closing the drawer takes the
    // node off the address.
    await page.keyboard.press("Control+k");
    await page.keyboard.press("Enter");
    await page.keyboard.press("Enter");
    await expectPath(page, `/nodes?node=${target.id}`);
    const drawer = page.getByRole("dialog", { name: /节点详情/ });
    await drawer.getByText(target.nodeName).first().waitFor();
    await page.keyboard.press("Escape");
    await expectPath(page, "/nodes");
    await expect.poll(() => drawer.count()).toBe(0);
  });

  test("'/' opens it outside text fields; a task id not loaded is looked up; binaries and VMs are found", async () => {
    const { tasks } = await get<TaskList>("/buyer/cluster/tasks?limit=1&status=completed");
    const task = tasks[0]!;
    await page.goto(`${sim.baseUrl}/`);
    await page.getByRole("button", { name: /搜索/ }).waitFor();
    await page.keyboard.press("/");
    await field().fill(task.id);
    await expect.poll(() => optionTitles("任务"), { timeout: 10_000 }).toEqual([task.id]);
    await page.keyboard.press("Enter");
    await page.keyboard.press("Enter"); // 打开详情
    await expectPath(page, `/tasks/live?task=${task.id}`);
    await page.getByRole("dialog").filter({ hasText: task.id }).first().waitFor();

    // A look-up the server cannot answer says so in the list.
    await page.keyboard.press("Escape");
    await page.goto(`${sim.baseUrl}/`);
    await page.getByRole("button", { name: /搜索/ }).click();
    await field().fill("no-such-id-42");
    await palette().getByText("服务器上没有 no-such-id-42").waitFor();

    // The release manifest's binaries, read for the palette, by a readable name.
    await field().fill("lightpanda linux");
    await expect.poll(() => optionTitles("浏览器二进制")).toEqual(["Lightpanda · Linux"]);

    // A VM by its public address opens the fleet with its drawer.
    const [vm] = await get<VmRecord[]>("/buyer/cluster/vm-fleet");
    await field().fill(vm!.publicIpAddress!);
    await expect.poll(async () => (await optionTitles("VM"))[0]).toBe(vm!.name ?? vm!.id);
    await page.keyboard.press("Enter");
    await page.keyboard.press("Enter");
    await expectPath(page, `/nodes/fleet?vm=${vm!.id}`);
    await page.getByRole("dialog", { name: /VM 详情/ }).getByText(vm!.publicIpAddress!).first().waitFor();
  });

  test("the dark theme", async () => {
    await page.goto(`${sim.baseUrl}/`);
    await page.emulateMedia({ colorScheme: "dark" });
    await page.getByRole("button", { name: "深色" }).click();
    await page.keyboard.press("Control+k");
    await field().fill("edge");
    await expect.poll(() => optionTitles("节点")).toHaveLength(8);
    await page.screenshot({ path: path.join(shotDir, "palette-dark.png") });
  });
});
