import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import type { AutoscaleConfig, Billing } from "../api/types";
import { renderView, stubClusterServer } from "../testing/renderView";
import BudgetPage from "./BudgetPage";

const billing: Billing = {
  series: [
    { date: "2026-03-01", costUsd: 12 },
    { date: "2026-03-02", costUsd: 16 },
  ],
  totalCostUsd: 28,
  ratePerNodeHour: 0.12,
};

function budgetServer({ config, billingFails = false, billingAnswer = billing }: { config?: AutoscaleConfig; billingFails?: boolean; billingAnswer?: object }) {
  const puts: AutoscaleConfig[] = [];
  const server = stubClusterServer((url, init) => {
    if (url.pathname.endsWith("/autoscale")) {
      if (init?.method === "PUT") puts.push(JSON.parse(String(init.body)) as AutoscaleConfig);
      return config ?? new Response("", { status: 500 });
    }
    return billingFails ? new Response("", { status: 502 }) : billingAnswer;
  });
  return { ...server, puts };
}

const cardValue = (label: string) => within(screen.getByText(label).parentElement!).getAllByText(/./)[0]!;

// Rendering the toolkit in jsdom takes seconds on a busy machine.
describe("BudgetPage", { timeout: 30_000 }, () => {
  it("colours today's cost by the share of the daily budget spent", async () => {
    budgetServer({ config: { dailyBudgetUsd: 20 } });
    renderView(<BudgetPage />, "/scaling/budget");
    expect(await screen.findByText("$16.00")).toHaveClass("text-danger");
    expect(cardValue("预算用量")).toHaveTextContent("80%");
    expect(screen.getByText("日预算 $20")).toBeInTheDocument();
    expect(cardValue("近 30 天累计")).toHaveTextContent("$28.00");
  });

  it("refuses a malformed recipient and sends the channels with null for an empty webhook", async () => {
    const server = budgetServer({ config: { dailyBudgetUsd: 20, alertWebhookEnabled: true, alertWebhookUrl: "https://hooks.example.com/a" } });
    renderView(<BudgetPage />, "/scaling/budget");
    await userEvent.click(await screen.findByRole("tab", { name: "告警通道" }));
    await userEvent.click(await screen.findByRole("switch", { name: "邮箱" }));
    const recipients = await screen.findByLabelText("收件人(多个用英文逗号分隔)");
    fireEvent.change(recipients, { target: { value: "ops@example.com, oncall@localhost" } });
    expect(await screen.findByText("邮箱格式不正确")).toBeInTheDocument();
    const save = screen.getByRole("button", { name: "保存通道" });
    expect(save).toBeDisabled();

    fireEvent.change(recipients, { target: { value: "ops@example.com, oncall@example.com" } });
    fireEvent.change(screen.getByLabelText("Webhook URL"), { target: { value: "" } });
    await waitFor(() => expect(save).toBeEnabled());
    await userEvent.click(save);
    await waitFor(() => expect(server.puts).toHaveLength(1));
    expect(server.puts[0]).toEqual({
      alertEmailEnabled: true,
      alertEmailTo: "ops@example.com, oncall@example.com",
      alertWebhookEnabled: true,
      alertWebhookUrl: null,
    });
  });

  it("neither checks nor refuses the text of a channel switched off again, and sends it as typed", async () => {
    const server = budgetServer({ config: { dailyBudgetUsd: 20 } });
    renderView(<BudgetPage />, "/scaling/budget");
    await userEvent.click(await screen.findByRole("tab", { name: "告警通道" }));
    const mail = await screen.findByRole("switch", { name: "邮箱" });
    await userEvent.click(mail);
    fireEvent.change(await screen.findByLabelText("收件人(多个用英文逗号分隔)"), { target: { value: "bad" } });
    const save = screen.getByRole("button", { name: "保存通道" });
    await waitFor(() => expect(save).toBeDisabled());
    await userEvent.click(mail);
    await waitFor(() => expect(save).toBeEnabled());
    await userEvent.click(save);
    await waitFor(() => expect(server.puts).toHaveLength(1));
    expect(server.puts[0]).toMatchObject({ alertEmailEnabled: false, alertEmailTo: "bad" });
  });

  it("shows a masked webhook read-only and leaves it out of the save", async () => {
    const server = budgetServer({
      config: { alertWebhookEnabled: true, alertWebhookUrl: "https://hooks.example.com", alertWebhookUrlMasked: true },
    });
    renderView(<BudgetPage />, "/scaling/budget");
    await userEvent.click(await screen.findByRole("tab", { name: "告警通道" }));
    const webhook = await screen.findByLabelText("Webhook URL");
    expect(webhook).toHaveValue("https://hooks.example.com");
    expect(webhook).toHaveAttribute("readonly");
    await userEvent.click(screen.getByRole("button", { name: "保存通道" }));
    await waitFor(() => expect(server.puts).toHaveLength(1));
    expect(server.puts[0]).not.toHaveProperty("alertWebhookUrl");
  });

  it("reads a billing answer without a series as an empty one", async () => {
    budgetServer({ config: { dailyBudgetUsd: 20 }, billingAnswer: { totalCostUsd: 3, ratePerNodeHour: 0.12 } });
    renderView(<BudgetPage />, "/scaling/budget");
    await waitFor(() => expect(cardValue("近 30 天累计")).toHaveTextContent("$3.00"));
    expect(cardValue("今日成本")).toHaveTextContent("$0.00");
    await userEvent.click(screen.getByRole("tab", { name: "30 天成本" }));
    expect(await screen.findByText("暂无成本数据")).toBeInTheDocument();
  });

  it("falls back to zero budgets and $0.00 when nothing can be read, and the chart keeps loading", async () => {
    budgetServer({ billingFails: true });
    renderView(<BudgetPage />, "/scaling/budget");
    await waitFor(() => expect((screen.getByLabelText("每日预算 (USD)") as HTMLInputElement).value).toBe("0"));
    expect((screen.getByLabelText("每月预算 (USD)") as HTMLInputElement).value).toBe("0");
    expect((screen.getByLabelText("预警阈值 (% of 每日)") as HTMLInputElement).value).toBe("80");
    await waitFor(() => expect(cardValue("近 30 天累计")).toHaveTextContent("$0.00"));
    expect(screen.getByText("未设日预算")).toBeInTheDocument();

    await userEvent.click(screen.getByRole("tab", { name: "30 天成本" }));
    expect(await screen.findByText("暂无成本数据")).toBeInTheDocument();
    expect(screen.getByText("加载中…")).toBeInTheDocument();
  });
});
