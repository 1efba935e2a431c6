import { mkdir } from "node:fs/promises";
import path from "node:path";
import type { Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, test } from "vitest";
import { expectPath, launchBrowser, outputDir, signInAs, startSimulator, type LaunchedBrowser, type RunningSimulator } from "./harness";

// Links into the console that anyone can craft (a web page, a mail, a deep link) must neither
// run script in the console's origin nor swap the signed-in account behind the operator's back.

let sim: RunningSimulator;
let browser: LaunchedBrowser;
let page: Page;

beforeAll(async () => {
  await mkdir(outputDir, { recursive: true });
  sim = await startSimulator();
});
afterAll(async () => {
  await sim?.stop();
});
afterEach(async () => {
  await browser?.close();
});

async function signedInAdmin(): Promise<{ dialogs: string[]; exchanges: string[] }> {
  browser = await launchBrowser();
  page = await browser.newPage();
  const dialogs: string[] = [];
  const exchanges: string[] = [];
  await signInAs(page, sim, "demo", "admin");
  page.on("dialog", (dialog) => {
    dialogs.push(dialog.message());
    void dialog.dismiss();
  });
  page.on("request", (request) => {
    if (request.url().endsWith("/auth/sso/exchange")) exchanges.push(request.url());
  });
  return { dialogs, exchanges };
}

describe("SSO result links", () => {
  test("a script address in returnTo never runs: 返回 lands on /", async () => {
    const { dialogs } = await signedInAdmin();
    const script = "javascript:localStorage.setItem('injected','1');alert('injected')";
    await page.goto(`${sim.baseUrl}/sso/result?ok=1&reason=linked&returnTo=${encodeURIComponent(script)}`);
    await page.getByText("飞书绑定成功").waitFor();
    await page.getByRole("button", { name: "返回", exact: true }).click();

    await expectPath(page, "/");
    await page.getByRole("button", { name: "回到主页" }).waitFor();
    expect(await page.evaluate(() => localStorage.getItem("injected"))).toBeNull();
    expect(dialogs).toEqual([]);
  });

  test("a result nobody started asks before replacing the signed-in account; 取消 keeps it", async () => {
    const { exchanges } = await signedInAdmin();
    await page.goto(`${sim.baseUrl}/sso/result?${await sim.ssoResultQuery("demo", "operator@demo.tarvel.test")}`);
    const question = page.getByRole("alertdialog", { name: "用 SSO 结果替换当前登录账号?" });
    await question.getByText("operator@demo.tarvel.test(演示科技)").waitFor();
    await page.screenshot({ path: path.join(outputDir, "sso-unrequested-question.png") });
    expect(exchanges).toHaveLength(1);

    await question.getByRole("button", { name: "取消" }).click();
    await expectPath(page, "/");
    await page.getByRole("button", { name: /^admin$|^demo · admin$/ }).waitFor();
  });

  test("a new tab given a stranger's result asks, and keeps nothing until 登录", async () => {
    browser = await launchBrowser();
    page = await browser.newPage();
    await page.goto(`${sim.baseUrl}/sso/result?${await sim.ssoResultQuery("demo", "admin@demo.tarvel.test")}`);
    const question = page.getByRole("alertdialog", { name: "使用 SSO 结果登录为 admin@demo.tarvel.test(演示科技)?" });
    await question.waitFor();
    const kept = () => page.evaluate(() => [localStorage.getItem("refresh_token"), sessionStorage.getItem("tarvel_tokens")]);
    expect(await kept()).toEqual([null, null]);

    await question.getByRole("button", { name: "登录" }).click();
    await page.getByRole("button", { name: "回到主页" }).waitFor({ timeout: 20_000 });
    expect((await kept())[0]).not.toBeNull();
  });
});
