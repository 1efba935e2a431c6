import { mkdir } from "node:fs/promises";
import path from "node:path";
import type { Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, test } from "vitest";
import {
  DEMO_PASSWORD,
  breadcrumbTrail,
  expectPath,
  launchBrowser,
  outputDir,
  railGroups,
  signInAs,
  startSimulator,
  submitSignIn,
  type LaunchedBrowser,
  type RunningSimulator,
} from "./harness";

let sim: RunningSimulator;
let browser: LaunchedBrowser;
let page: Page;

const ALL_GROUPS = ["概览", "节点", "任务", "弹性", "平台", "设置"];

beforeAll(async () => {
  await mkdir(outputDir, { recursive: true });
  sim = await startSimulator();
});
afterAll(async () => {
  await sim?.stop();
});

async function freshBrowser(colorScheme: "light" | "dark" = "light") {
  browser = await launchBrowser({ colorScheme });
  page = await browser.newPage();
}
afterEach(async () => {
  await browser?.close();
});

const shot = (name: string) => page.screenshot({ path: path.join(outputDir, `${name}.png`) });

/** Waits until the routed page has replaced its loading line. */
const pageShown = () => page.locator("main h1").first().waitFor({ timeout: 20_000 });

describe("sign-in and sign-out", () => {
  test("an administrator signs in, sees every group and signs out again", async () => {
    await freshBrowser();
    await page.goto(`${sim.baseUrl}/`);
    await expectPath(page, "/login");
    await page.getByRole("heading", { name: "Tarvel Buyer Cluster" }).waitFor();
    await shot("sign-in");

    await signInAs(page, sim, "demo", "admin");
    await expectPath(page, "/");
    expect(await railGroups(page)).toEqual(ALL_GROUPS);
    expect(await breadcrumbTrail(page)).toEqual(["仪表盘"]);

    // Without its cookie (as where the console runs on another origin) the sign-out still
    // ends the sign-in on the server: the refresh token kept from before is refused.
    const refreshToken = await page.evaluate(() => localStorage.getItem("refresh_token"));
    await page.context().clearCookies();
    await page.getByRole("button", { name: /^admin$|^demo · admin$/ }).click();
    await page.getByRole("menuitem", { name: "退出登录" }).click();
    await expectPath(page, "/login");
    await page.goto(`${sim.baseUrl}/nodes`);
    await expectPath(page, "/login");
    const refreshed = await fetch(`${sim.apiBase}/auth/refresh`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ organizationId: "ent-demo", refreshToken }),
    });
    expect(refreshed.status).toBe(401);
  });

  test("a wrong password and an account without the application are refused on the sign-in screen", async () => {
    await freshBrowser();
    await page.goto(`${sim.baseUrl}/login`);
    await submitSignIn(page, "demo", "admin", "wrong-password");
    await expect.poll(() => page.getByRole("alert").innerText()).not.toBe("");

    await submitSignIn(page, "demo", "outsider");
    await expect.poll(() => page.getByRole("alert").innerText()).toBe("当前账号未获授权使用此应用，请联系管理员单独授权。");
    await expectPath(page, "/login");
  });
});

describe("navigation by scope", () => {
  test("the read-only operator sees neither scaling nor platform nor trigger entries", async () => {
    await freshBrowser();
    await signInAs(page, sim, "demo", "operator");
    expect(await railGroups(page)).toEqual(["概览", "节点", "任务", "设置"]);
    await page.locator("aside nav button", { hasText: "任务" }).hover();
    const menu = page.getByRole("menu", { name: "任务" });
    await menu.waitFor();
    const items = (await menu.getByRole("menuitem").allInnerTexts()).map((text) => text.trim());
    expect(items).toEqual(["新建编排", "编排链", "实时执行", "失败回溯", "企业 DSL", "DSL 自愈"]);
  });

  test("breadcrumbs follow the route, redirects replace the entry and deep routes load directly", async () => {
    await freshBrowser();
    await signInAs(page, sim, "demo", "admin");
    for (const [route, trail] of [
      ["/nodes", ["节点", "节点列表"]],
      ["/nodes/fleet", ["节点", "VM 机队"]],
      ["/playbooks/enterprise/new", ["任务", "企业 DSL · new"]],
      ["/scaling/budget", ["弹性", "预算与告警"]],
    ] as const) {
      await page.goto(`${sim.baseUrl}${route}`);
      await expectPath(page, route);
      await expect.poll(() => breadcrumbTrail(page)).toEqual(trail);
    }
    await page.goto(`${sim.baseUrl}/tasks`);
    await expectPath(page, "/tasks/live");
    await page.goto(`${sim.baseUrl}/no/such/page`);
    await expectPath(page, "/");
  });
});

describe("theme", () => {
  test("the chosen theme survives a reload and other tabs follow it", async () => {
    await freshBrowser();
    await signInAs(page, sim, "demo", "admin");
    await pageShown();
    await shot("layout-light");
    const isDark = (p: Page) => p.evaluate(() => document.documentElement.classList.contains("dark"));

    await page.getByRole("group", { name: "主题" }).getByRole("button", { name: "深色" }).click();
    expect(await isDark(page)).toBe(true);
    await pageShown();
    await shot("layout-dark");
    await page.reload();
    await page.getByRole("button", { name: "回到主页" }).waitFor();
    expect(await isDark(page)).toBe(true);

    const other = await browser.newPage();
    await other.goto(`${sim.baseUrl}/nodes`);
    await other.getByRole("button", { name: "回到主页" }).waitFor();
    expect(await isDark(other)).toBe(true);
    await other.getByRole("group", { name: "主题" }).getByRole("button", { name: "浅色" }).click();
    await expect.poll(() => isDark(page)).toBe(false);
  });

  test("auto follows the system preference", async () => {
    await freshBrowser("dark");
    await signInAs(page, sim, "demo", "admin");
    expect(await page.evaluate(() => document.documentElement.classList.contains("dark"))).toBe(true);
    await page.emulateMedia({ colorScheme: "light" });
    await expect.poll(() => page.evaluate(() => document.documentElement.classList.contains("dark"))).toBe(false);
  });
});

describe("single sign-on and launcher handoff", () => {
  test("an SSO-only company signs in through the simulator's authorise page", async () => {
    await freshBrowser();
    await page.goto(`${sim.baseUrl}/login`);
    await page.getByLabel("公司", { exact: true }).fill("sso-only");
    await page.getByText("该企业已启用强制 SSO 登录,请使用下方第三方账号登录").waitFor();
    await expect.poll(() => page.getByLabel("密码", { exact: true }).count()).toBe(0);

    await page.getByRole("button", { name: "使用飞书登录" }).click();
    // The provider's page: the member signs in with the account's password.
    await page.getByLabel("密码").fill(DEMO_PASSWORD);
    await page.getByRole("button", { name: "授权并返回" }).click();
    await page.getByRole("button", { name: "回到主页" }).waitFor({ timeout: 20_000 });
    await expectPath(page, "/");
  });

  test("a launcher ticket handed to a console whose store never held a session signs it in once asked", async () => {
    const ticket = await sim.mintLauncherTicket("demo", "operator");
    await freshBrowser();
    // The desktop program's bridge, reduced to what a signed-out console meets: an empty
    // session store and one pending launcher ticket.
    await page.addInitScript((pending: string) => {
      let store: unknown = null;
      let tickets = [pending];
      (window as unknown as { __TARVEL_SHELL__: unknown }).__TARVEL_SHELL__ = {
        async invoke(command: string, args?: Record<string, unknown>) {
          if (command === "read_session_credential") return store;
          if (command === "write_session_credential") return void (store = args);
          if (command === "clear_session_credential") return void (store = { loggedOut: true });
          if (command === "take_pending_launcher_handoffs") return tickets.splice(0);
          if (command === "take_pending_sso_results") return [];
          throw `command ${command} not found`;
        },
        listen: () => () => undefined,
      };
      tickets = tickets.filter(Boolean);
    }, ticket);
    await page.goto(`${sim.baseUrl}/login`);
    const question = page.getByRole("alertdialog", { name: "使用启动票据登录为 operator@demo.tarvel.test(演示科技)?" });
    await question.getByRole("button", { name: "登录" }).click();
    await page.getByRole("button", { name: "回到主页" }).waitFor({ timeout: 20_000 });
    expect(await railGroups(page)).toEqual(["概览", "节点", "任务", "设置"]);
  });
});
