import { afterAll, beforeAll, describe, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { launchBrowser, signInAs, startSimulator, type LaunchedBrowser, type RunningSimulator } from "../harness";

let sim: RunningSimulator;
let browser: LaunchedBrowser;
let page: Page;

beforeAll(async () => {
  sim = await startSimulator(["--no-access-log"]);
  browser = await launchBrowser();
  page = await browser.newPage();
});
afterAll(async () => {
  await browser?.close();
  await sim?.stop();
});

describe("content security policy", () => {
  test("the console is served under the policy and signs in without a violation", async () => {
    const response = await page.goto(`${sim.baseUrl}/login`);
    const headers = response!.headers();
    expect(headers["content-security-policy"]).toContain("script-src 'self'");
    expect(headers["content-security-policy"]).toContain("frame-ancestors 'none'");
    expect(headers["x-content-type-options"]).toBe("nosniff");
    expect(headers["referrer-policy"]).toBe("no-referrer");
    await signInAs(page, sim, "demo", "admin");
    await page.getByText("集群总览").first().waitFor();
    expect(browser.takePolicyViolations()).toEqual([]);
  });

  test("an injected inline script does not run, and the harness hears of it", async () => {
    const ran = await page.evaluate(async () => {
      const script = document.createElement("script");
      script.textContent = "window.__injected = true";
      document.body.append(script);
      await new Promise((resolve) => setTimeout(resolve, 100));
      return (window as unknown as { __injected?: boolean }).__injected === true;
    });
    expect(ran).toBe(false);
    await expect.poll(() => browser.takePolicyViolations().join("\n")).toMatch(/script-src/);
  });

  test("requests go only to the API's origin", async () => {
    const outcome = await page.evaluate(() =>
      fetch("http://example.invalid:9/leak").then(
        () => "sent",
        (error: unknown) => String(error),
      ),
    );
    expect(outcome).not.toBe("sent");
    await expect.poll(() => browser.takePolicyViolations().join("\n")).toMatch(/connect-src/);
  });
});
