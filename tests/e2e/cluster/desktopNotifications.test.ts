import type { Page } from "playwright-core";
import { afterAll, beforeAll, expect, test } from "vitest";
import type { ClusterNodeList } from "../../../console/cluster/api/types";
import { launchBrowser, signInAs, startSimulator, type LaunchedBrowser, type RunningSimulator } from "../harness";
import { clusterReader } from "./clusterApiClient";

let sim: RunningSimulator;
let browser: LaunchedBrowser;
let page: Page;

interface Shown {
  title: string;
  body: string;
  tag: string;
}

// The browser's notifications, counted instead of shown; the page is told it is in the
// background, where notifications (not toasts) are what the operator gets.
const countNotifications = () => {
  const shown: Shown[] = [];
  class CountedNotification {
    static permission = "granted";
    static requestPermission = async () => "granted";
    onclick: (() => void) | null = null;
    constructor(title: string, options: { body?: string; tag?: string } = {}) {
      shown.push({ title, body: options.body ?? "", tag: options.tag ?? "" });
    }
    close() {}
  }
  Object.assign(window, { Notification: CountedNotification, __shownNotifications: shown });
  document.hasFocus = () => false;
};
const shown = () => page.evaluate(() => (window as unknown as { __shownNotifications: Shown[] }).__shownNotifications);

beforeAll(async () => {
  sim = await startSimulator(["--no-access-log"]);
  browser = await launchBrowser();
  await browser.context.addInitScript(countNotifications);
  page = await browser.newPage();
  page.setDefaultTimeout(30_000);
  await signInAs(page, sim, "demo", "admin");
});
afterAll(async () => {
  await browser?.close();
  await sim?.stop();
});

test("a node that loses its heartbeat raises exactly one notification, however often the lists are read", { timeout: 120_000 }, async () => {
  await page.goto(`${sim.baseUrl}/settings/preferences`);
  const toggle = page.getByRole("switch", { name: "桌面通知" });
  expect(await toggle.isChecked()).toBe(false);
  await page.locator('section[aria-label="桌面通知"] label').click();
  await expect.poll(() => toggle.isChecked()).toBe(true);

  // The first read of the unread notifications is what was there before: wait for it.
  const firstRead = page.waitForResponse((response) => response.url().includes("/notifications?") && response.url().includes("unread"));
  await page.goto(`${sim.baseUrl}/nodes`);
  await firstRead;
  const get = await clusterReader(sim);
  const node = (await get<ClusterNodeList>("/buyer/cluster/nodes?status=online")).nodes[0]!;
  await sim.control("POST", "/cluster", { loseHeartbeat: node.id });

  await expect.poll(async () => (await shown()).filter((n) => n.title === "节点离线"), { timeout: 40_000 }).toHaveLength(1);
  const [offline] = (await shown()).filter((n) => n.title === "节点离线");
  expect(offline).toMatchObject({ tag: "node", body: expect.stringContaining(node.nodeName) });

  // The centre is read again every 15 s and still lists it unread; a copy would be held back
  // until the kind's 30 s window ends, so wait past that.
  await page.waitForTimeout(31_000);
  expect((await shown()).filter((n) => n.title === "节点离线")).toHaveLength(1);
});
