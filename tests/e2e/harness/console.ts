import { expect } from "vitest";
import type { Page } from "playwright-core";
import { DEMO_PASSWORD, type RunningSimulator } from "./simulator";

/** Fills the sign-in screen and waits until the signed-in layout shows. */
export async function signInAs(page: Page, sim: RunningSimulator, company: string, account: string, password = DEMO_PASSWORD): Promise<void> {
  page.once("dialog", (dialog) => void dialog.dismiss()); // "save the password?" — no
  await page.goto(`${sim.baseUrl}/login`);
  await submitSignIn(page, company, account, password);
  await page.getByRole("button", { name: "回到主页" }).waitFor();
}

/** Fills and submits the sign-in form without waiting for the outcome. */
export async function submitSignIn(page: Page, company: string, account: string, password = DEMO_PASSWORD): Promise<void> {
  const companyField = page.getByLabel("公司", { exact: true });
  await companyField.fill(company);
  await page.getByLabel("账号", { exact: true }).fill(account);
  await page.getByLabel("密码", { exact: true }).fill(password);
  await page.getByRole("button", { name: "登录", exact: true }).click();
}

/** The labels of the rail's group buttons, in order. */
export async function railGroups(page: Page): Promise<string[]> {
  // The label of each group button, without a badge it may carry.
  const labels = await page.locator("aside nav button > span:not([data-badge])").allInnerTexts();
  return labels.map((label) => label.trim());
}

/** The breadcrumb trail of the header. */
export async function breadcrumbTrail(page: Page): Promise<string[]> {
  const crumbs = await page.locator('nav[aria-label="breadcrumb"] li').allInnerTexts();
  return crumbs.map((crumb) => crumb.replace("›", "").trim());
}

export async function expectPath(page: Page, path: string): Promise<void> {
  await expect.poll(() => new URL(page.url()).pathname + new URL(page.url()).search, { timeout: 15_000 }).toBe(path);
}
