import { screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import type { ClusterSummary } from "../api/types";
import { renderView, stubClusterServer } from "../testing/renderView";
import DashboardPage from "./DashboardPage";

const summary: ClusterSummary = {
  onlineNodes: 0,
  totalNodes: 3,
  queueDepth: 51,
  todayCostUsd: 8,
  dailyBudgetUsd: 10,
  todayCompleted: 120,
  todayFailed: 0,
  todayFallback: 4,
  recentAlerts: [
    { id: "a1", level: "critical", message: "节点 use1-07 离线", at: "10:02" },
    { id: "a2", level: "error", message: "失败率升高", at: "10:01", link: "/tasks/failures" },
  ],
};

const cardValue = (label: string) => within(screen.getByText(label).parentElement!).getAllByText(/./)[0]!;

describe("DashboardPage", () => {
  it("fills the cards and colours them by their thresholds", async () => {
    stubClusterServer((url) =>
      url.pathname.endsWith("/summary")
        ? summary
        : { tasks: [{ id: "task-abcdefghijklmnop", type: "price-watch", status: "failed", createdAt: "2026-03-01T10:00:00Z", durationMs: 0 }] },
    );
    renderView(<DashboardPage />, "/");
    expect(await screen.findByText("0 / 3")).toHaveClass("text-warning");
    expect(cardValue("队列待处理")).toHaveTextContent("51");
    expect(cardValue("队列待处理")).toHaveClass("text-warning");
    expect(screen.getByText("$8.00 / $10")).toHaveClass("text-danger");
    expect(screen.getByText("0 / 4")).toHaveClass("text-foreground");
    expect(screen.getByText("critical").closest("[class*='bg-primary']")).not.toBeNull();

    const failedRow = (await screen.findByText("task-abcdefg")).closest("tr")!;
    expect(within(failedRow).getByText("未知")).toBeInTheDocument();
    expect(within(failedRow).getAllByText("—").length).toBeGreaterThanOrEqual(2);
  });

  it("one malformed record leaves the rest of the page working", async () => {
    stubClusterServer((url) =>
      url.pathname.endsWith("/summary")
        ? { ...summary, todayCostUsd: "8", recentAlerts: [null, { id: "a3", level: "error", message: { text: "x" }, at: "10:03", link: "//evil.example/" }] }
        : {
            tasks: [
              { id: 7, type: "constructor", status: "failed", createdAt: null, durationMs: "12" },
              { id: "task-abcdefghijklmnop", type: "price-watch", status: "failed", createdAt: "2026-03-01T10:00:00Z" },
            ],
          },
    );
    const view = renderView(<DashboardPage />, "/");
    expect(await screen.findByText("0 / 3")).toBeInTheDocument();
    expect(screen.getByText("$0.00 / $10")).toBeInTheDocument();
    const odd = (await screen.findByText("constructor")).closest("tr")!;
    expect(within(odd).getByText("7")).toBeInTheDocument();
    expect(screen.getByText("task-abcdefg")).toBeInTheDocument();
    await userEvent.click(screen.getByText("10:03"));
    expect(view.location()).toBe("/");
  });

  it("shows the error panel and an all-zero summary when no summary could be read", async () => {
    stubClusterServer((url) =>
      url.pathname.endsWith("/summary") ? new Response("<html>", { status: 502 }) : new Response("", { status: 500 }),
    );
    renderView(<DashboardPage />, "/");
    expect(await screen.findByText("集群总览加载失败")).toBeInTheDocument();
    expect(screen.getByText("HTTP 502 on /buyer/cluster/stats/summary")).toBeInTheDocument();
    expect(screen.getByText("$0.00")).toBeInTheDocument();
    expect(screen.getAllByText("0 / 0")).toHaveLength(2);
    expect(screen.getByText("近期无失败任务")).toBeInTheDocument();
    expect(screen.getByText("一切平静")).toBeInTheDocument();
  });
});
