import path from "node:path";
import type { Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, test } from "vitest";
import { CHUNK_LOAD_TITLE } from "../../console/frame/app/chunkLoadError";
import { expectPath, launchBrowser, outputDir, signInAs, startSimulator, submitSignIn, type LaunchedBrowser, type RunningSimulator } from "./harness";

let sim: RunningSimulator;
let browser: LaunchedBrowser;
let page: Page;

beforeAll(async () => {
  sim = await startSimulator(["--no-access-log"]);
});
afterAll(async () => {
  await sim?.stop();
});
afterEach(async () => {
  await browser?.close();
});

async function freshPage() {
  browser = await launchBrowser({ viewport: { width: 1440, height: 900 } });
  page = await browser.newPage();
  page.setDefaultTimeout(45_000);
}

/** The names of the scripts the page has requested so far. */
function scriptRequests(): string[] {
  const names: string[] = [];
  page.on("request", (request) => {
    const { pathname } = new URL(request.url());
    if (pathname.startsWith("/assets/") && pathname.endsWith(".js")) names.push(pathname.slice("/assets/".length));
  });
  return names;
}

/** Makes every script whose name starts with `prefix` unreachable, as after a redeploy. */
const breakScripts = (prefix: string) => page.route(new RegExp(`/assets/${prefix}-[^/]*\\.js$`), (route) => route.fulfill({ status: 404, body: "" }));

describe("code loaded by route", () => {
  test("the sign-in screen fetches none of the signed-in console until the form is filled in; signing in brings the dashboard", async () => {
    await freshPage();
    const scripts = scriptRequests();
    page.once("dialog", (dialog) => void dialog.dismiss());
    await page.goto(`${sim.baseUrl}/login`);
    await page.getByRole("button", { name: "登录", exact: true }).waitFor();
    expect(scripts.filter((name) => /^(signedInScreens|DashboardPage|CartesianChart|LiveQueuePage|toastRuntime)-/.test(name))).toEqual([]);

    // Typing the company is enough: the console and the dashboard load before 登录 is pressed.
    await page.getByLabel("公司", { exact: true }).fill("demo");
    await expect.poll(() => scripts.filter((name) => /^(signedInScreens|DashboardPage)-/.test(name)).length).toBe(2);

    await submitSignIn(page, "demo", "admin");
    await page.getByTestId("summary-cards").waitFor();
    await expectPath(page, "/");
    expect(scripts.some((name) => name.startsWith("DashboardPage-"))).toBe(true);
  });

  test("a press still ripples, its animation code arriving with the first press", async () => {
    await freshPage();
    await signInAs(page, sim, "demo", "admin");
    await page.goto(`${sim.baseUrl}/tasks/live`);
    await page.locator("[data-task-id]").first().waitFor();
    await page.getByRole("button", { name: "刷新" }).click();
    await page.locator(".heroui-ripple").first().waitFor({ state: "attached", timeout: 10_000 });
  });

  test("a signed-in console whose code cannot be fetched offers a reload, which recovers once it can", async () => {
    await freshPage();
    await breakScripts("signedInScreens");
    page.once("dialog", (dialog) => void dialog.dismiss());
    await page.goto(`${sim.baseUrl}/login`);
    await submitSignIn(page, "demo", "admin");
    const panel = page.getByRole("status");
    await expect.poll(() => panel.innerText()).toContain(CHUNK_LOAD_TITLE);
    await page.screenshot({ path: path.join(outputDir, "signed-in-code-missing.png") });

    await page.unrouteAll();
    await page.getByRole("button", { name: "重新加载" }).click();
    await page.getByTestId("summary-cards").waitFor();
  });

  test("a page whose code cannot be fetched keeps the frame and offers a reload in its place", async () => {
    await freshPage();
    await signInAs(page, sim, "demo", "admin");
    await breakScripts("LiveQueuePage");
    await page.goto(`${sim.baseUrl}/tasks/live`);
    await page.getByText(CHUNK_LOAD_TITLE).waitFor();
    await page.getByRole("button", { name: "回到主页" }).waitFor();
    expect(await page.getByRole("button", { name: "重新加载" }).count()).toBe(1);
    await page.screenshot({ path: path.join(outputDir, "page-code-missing.png") });
  });
});
