import { mkdir } from "node:fs/promises";
import path from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import {
  DEMO_PASSWORD,
  launchBrowser,
  repoRoot,
  signInAs,
  startSimulator,
  type LaunchedBrowser,
  type RunningSimulator,
} from "../harness";

let sim: RunningSimulator;
let browser: LaunchedBrowser;
let page: Page;
let adminApi: (method: string, path: string, body?: unknown) => Promise<unknown>;

const shotDir = path.join(repoRoot, "test-output/screens");
const shot = (name: string) => page.screenshot({ path: path.join(shotDir, `${name}.png`), fullPage: true });

/** Calls the simulator's API as demo/admin, to cause happenings and read back what the views show. */
async function apiAs(company: string, username: string) {
  const login = await fetch(`${sim.apiBase}/auth/headless-login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ companyName: company, username, password: DEMO_PASSWORD, productId: "buyer-cluster" }),
  });
  if (!login.ok) throw new Error(`${company}/${username} sign-in failed: ${login.status}`);
  const tokens = (await login.json()) as { access_token: string; org_id: string };
  return async (method: string, apiPath: string, body?: unknown) => {
    const response = await fetch(`${sim.apiBase}${apiPath}`, {
      method,
      headers: { Authorization: `Bearer ${tokens.access_token}`, "X-Enterprise-Id": tokens.org_id, "Content-Type": "application/json" },
      ...(body === undefined ? {} : { body: JSON.stringify(body) }),
    });
    if (!response.ok) throw new Error(`${method} ${apiPath}: HTTP ${response.status} ${await response.text()}`);
    const text = await response.text();
    return text ? JSON.parse(text) : undefined;
  };
}

const unreadCount = async () => ((await adminApi("GET", "/notifications/unread-count")) as { count: number }).count;

beforeAll(async () => {
  await mkdir(shotDir, { recursive: true });
  sim = await startSimulator(["--no-access-log"]);
  adminApi = await apiAs("demo", "admin");
  browser = await launchBrowser({ viewport: { width: 1440, height: 900 } });
  page = await browser.newPage();
  page.setDefaultTimeout(45_000);
  await signInAs(page, sim, "demo", "admin");
});
afterAll(async () => {
  await browser?.close();
  await sim?.stop();
});

describe("notification centre", () => {
  test("a VM terminated in the cluster shows up without a reload; mark all read zeroes the count", async () => {
    await page.goto(`${sim.baseUrl}/settings/notifications`);
    await page.getByRole("heading", { name: /通知中心/ }).waitFor();
    await page.locator("[data-notification-id]").first().waitFor();

    type FleetVm = { id: string; name?: string; status: string; ownerType?: string };
    const vms = (await adminApi("GET", "/buyer/cluster/vm-fleet")) as FleetVm[];
    const victim = vms.find((vm) => vm.ownerType === "cluster-node" && vm.status === "running");
    expect(victim, "the demo cluster has a running node machine").toBeDefined();
    await adminApi("DELETE", `/buyer/cluster/vm-fleet/${victim!.id}`);

    // The unread count is read every 30 s; the list follows it.
    const card = page.locator("[data-notification-id]", { hasText: victim!.name ?? victim!.id }).first();
    await card.waitFor({ timeout: 50_000 });
    expect(await card.innerText()).toContain("VM 事件");
    const count = await unreadCount();
    expect(count).toBeGreaterThan(0);
    await expect.poll(() => page.getByLabel(/条未读$/).innerText(), { timeout: 50_000 }).toBe(String(count));
    // The settings entry of the rail carries the same count.
    await expect.poll(() => page.locator('[data-badge="unread"]').innerText(), { timeout: 50_000 }).toBe(String(count));
    await shot("notifications-light");

    await page.getByRole("button", { name: "全部已读" }).click();
    await page.getByRole("button", { name: "全部已读" }).waitFor({ state: "detached" });
    expect(await page.getByLabel(/条未读$/).count()).toBe(0);
    await expect.poll(() => page.locator('[data-badge="unread"]').count()).toBe(0);
    expect(await unreadCount()).toBe(0);
    expect(await page.locator('[data-notification-id][data-unread="true"]').count()).toBe(0);
  }, 180_000);
});

describe("notification preferences", () => {
  test("a saved switch survives a reload", async () => {
    await page.goto(`${sim.baseUrl}/settings/preferences`);
    const budget = page.getByRole("switch", { name: "预算告警" });
    await budget.waitFor({ state: "attached" });
    expect(await budget.isChecked()).toBe(true);
    await budget.click({ force: true });
    await page.getByRole("button", { name: "保存" }).click();
    await page.getByText("通知偏好已保存").waitFor();
    await shot("preferences-light");

    await page.reload();
    await page.getByRole("switch", { name: "预算告警" }).waitFor({ state: "attached" });
    await expect.poll(() => page.getByRole("switch", { name: "预算告警" }).isChecked()).toBe(false);
    expect(await page.getByRole("switch", { name: "VM 创建成功" }).isChecked()).toBe(true);
    expect(await adminApi("GET", "/users/me/notifications")).toMatchObject({ budget_alert: false });
  });
});

describe("browser binaries", () => {
  test("publish a version, see it in the history, roll back to the previous one", async () => {
    type Entry = { kind: string; platform: string; version: string };
    const before = ((await adminApi("GET", "/platform/browser-binaries")) as Entry[]).find(
      (e) => e.kind === "lightpanda" && e.platform === "ubuntu",
    );
    expect(before, "the demo manifest has Lightpanda for Linux").toBeDefined();

    await page.goto(`${sim.baseUrl}/platform/browser-binaries`);
    const linuxRow = page.getByRole("table", { name: "Lightpanda binaries" }).locator('tr[data-platform="ubuntu"]');
    await linuxRow.getByText(before!.version, { exact: true }).waitFor();

    await page.getByRole("button", { name: "上传新版本" }).click();
    const dialog = page.getByRole("dialog");
    // Choose Lightpanda / Linux through the selects, as an operator would. The dialog hides
    // the rest of the page from the accessibility tree, the select's pop-up list included.
    const choose = async (select: string, option: string) => {
      const trigger = dialog.locator("button[data-slot='trigger']", { hasText: select });
      await trigger.click();
      await page.locator('[role="option"]', { hasText: option }).click();
      await expect.poll(() => trigger.innerText()).toContain(option);
    };
    await choose("内核", "Lightpanda");
    await choose("平台", "Linux");
    await dialog.getByLabel("Version").fill(" 9.9.9-e2e ");
    await dialog.getByLabel("Download URL").fill("cdn.example.com/lightpanda.zip");
    await dialog.getByRole("button", { name: "上传" }).click();
    await page.getByText("downloadUrl 须为 http:// 或 https:// 开头的完整地址").waitFor();
    await dialog.getByLabel("Download URL").fill("http://cdn.example.com/lightpanda-ubuntu-9.9.9-e2e.zip");
    await dialog.getByLabel(/Size/).fill("1536");
    await dialog.getByRole("button", { name: "上传" }).click();
    await page.getByText("SHA-256 必填:64 位十六进制,节点下载后据此校验").waitFor();
    await dialog.getByLabel(/SHA-256/).fill("0f".repeat(32));
    await dialog.getByRole("button", { name: "上传" }).click();
    await page.getByText("新版本已上线为 current(旧版自动转历史)").waitFor();
    await linuxRow.getByText("9.9.9-e2e", { exact: true }).waitFor();
    expect(await linuxRow.innerText()).toContain("1.50 KB");
    await shot("browser-binaries-light");

    await linuxRow.getByRole("button", { name: "历史版本" }).click();
    const drawer = page.getByRole("dialog");
    const history = drawer.getByRole("table", { name: "version history" });
    await history.getByText("9.9.9-e2e").waitFor();
    const previous = history.locator("tr", { hasText: before!.version });
    expect(await previous.innerText()).toContain("history");
    page.once("dialog", (confirm) => void confirm.accept());
    await previous.getByRole("button", { name: "回滚到此" }).click();
    await page.getByText("已回滚").first().waitFor();
    await linuxRow.getByText(before!.version, { exact: true }).waitFor();

    await linuxRow.getByRole("button", { name: "历史版本" }).click();
    await expect.poll(() => history.locator("tr", { hasText: "9.9.9-e2e" }).innerText()).toContain("history");
    expect(await history.locator("tr", { hasText: before!.version }).innerText()).toContain("current");
    await drawer.getByRole("button", { name: "关闭" }).click();
  }, 180_000);
});

describe("VM operations", () => {
  test("lists the platform's machines for the admin", async () => {
    await page.goto(`${sim.baseUrl}/platform/vm-ops`);
    await page.locator("table[aria-label='vm-ops-list'] tr[data-vm-id]").first().waitFor();
    await page.getByText("跨企业(platform_admin)").waitFor();
    expect(await page.getByRole("button", { name: "批量刷新证书" }).isEnabled()).toBe(true);
    await shot("vm-ops-light");
  });

  test("the operator account is refused with the server's message", async () => {
    const operatorBrowser = await launchBrowser();
    try {
      const operatorPage = await operatorBrowser.newPage();
      operatorPage.setDefaultTimeout(45_000);
      await signInAs(operatorPage, sim, "demo", "operator");
      await operatorPage.goto(`${sim.baseUrl}/platform/vm-ops`);
      await operatorPage.getByText("VM 清单加载失败").waitFor();
      await operatorPage.getByText("权限不足: 需要 shared:vm-ops:manage").waitFor();
      expect(await operatorPage.getByRole("button", { name: "全量健康检查" }).isDisabled()).toBe(true);
    } finally {
      await operatorBrowser.close();
    }
  });
});

describe("dark theme", () => {
  test("the four pages in the dark theme", async () => {
    await page.goto(`${sim.baseUrl}/settings/notifications`);
    await page.getByRole("button", { name: "深色" }).click();
    await expect.poll(() => page.evaluate(() => document.documentElement.classList.contains("dark"))).toBe(true);
    const pages: [string, string, string][] = [
      ["/settings/notifications", "[data-notification-id]", "notifications-dark"],
      ["/settings/preferences", "[role='switch']", "preferences-dark"],
      ["/platform/vm-ops", "tr[data-vm-id]", "vm-ops-dark"],
      ["/platform/browser-binaries", "tr[data-platform]", "browser-binaries-dark"],
    ];
    for (const [route, ready, name] of pages) {
      await page.goto(`${sim.baseUrl}${route}`);
      await page.locator(ready).first().waitFor({ state: "attached" });
      await shot(name);
    }
  });
});
