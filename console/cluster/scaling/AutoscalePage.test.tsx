import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import type { AutoscaleConfig } from "../api/types";
import { renderView, stubClusterServer } from "../testing/renderView";
import AutoscalePage from "./AutoscalePage";

const stored: AutoscaleConfig = {
  enabled: true,
  targetDrainMinutes: 10,
  scaleUpQueueDepth: null,
  minNodes: 2,
  maxNodes: 10,
  scaleDownIdleMinutes: 30,
  dailyBudgetUsd: 20,
};

/** A server holding one configuration that PUTs merge into, as the real one does. */
function configServer(options: { failRead?: boolean } = {}) {
  let config = { ...stored };
  const puts: AutoscaleConfig[] = [];
  const server = stubClusterServer((url, init) => {
    if (url.pathname.endsWith("/autoscale")) {
      if (init?.method === "PUT") {
        const patch = JSON.parse(String(init.body)) as AutoscaleConfig;
        puts.push(patch);
        config = { ...config, ...patch };
      } else if (options.failRead) {
        return new Response(JSON.stringify({ message: "配置服务不可用" }), { status: 503 });
      }
      return config;
    }
    if (url.pathname.endsWith("/summary")) return { onlineNodes: 4 };
    return { series: [], totalCostUsd: 0, ratePerNodeHour: 0.12 };
  });
  return { ...server, puts };
}

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;

// Rendering the toolkit in jsdom takes seconds on a busy machine.
describe("AutoscalePage", { timeout: 30_000 }, () => {
  it("keeps an invalid policy from saving and sends the valid one without its blank fields", async () => {
    const server = configServer();
    renderView(<AutoscalePage />, "/scaling/autoscale");
    await waitFor(() => expect(field("最小节点数").value).toBe("2"));
    expect(field("扩容队列深度阈值").value).toBe("");
    const save = screen.getByRole("button", { name: "保存策略" });

    fireEvent.change(field("最小节点数"), { target: { value: "12" } });
    expect(await screen.findByText("不能大于最大节点数")).toBeInTheDocument();
    expect(field("最大节点数")).toHaveAttribute("aria-invalid", "true");
    expect(save).toBeDisabled();

    fireEvent.change(field("最小节点数"), { target: { value: "5" } });
    fireEvent.change(field("目标排空时间"), { target: { value: "" } });
    await waitFor(() => expect(save).toBeEnabled());
    await userEvent.click(save);
    await waitFor(() => expect(server.puts).toHaveLength(1));
    expect(server.puts[0]).toEqual({ enabled: true, minNodes: 5, maxNodes: 10, scaleDownIdleMinutes: 30 });
    // The configuration is read again and the form starts over from what was stored.
    await waitFor(() => expect(field("目标排空时间").value).toBe("10"));
    expect(field("最小节点数").value).toBe("5");
  });

  it("estimates the monthly cost at 730 hours and marks a maximum the budget cannot pay", async () => {
    configServer();
    renderView(<AutoscalePage />, "/scaling/autoscale");
    const cards = await screen.findByTestId("cost-cards");
    await waitFor(() => expect(within(cards).getByText("$350")).toBeInTheDocument());
    expect(within(cards).getByText("$876")).toHaveClass("text-danger");
    expect(within(cards).getByText("6 节点")).toBeInTheDocument();
    expect(within(cards).getByText("日预算 $20")).toBeInTheDocument();
    expect(screen.getByText("按 $0.12/node-hour · 730 h/月估算")).toBeInTheDocument();
  });

  it("shows only the error panel when the configuration cannot be read", async () => {
    configServer({ failRead: true });
    renderView(<AutoscalePage />, "/scaling/autoscale");
    expect(await screen.findByText("伸缩配置加载失败")).toBeInTheDocument();
    expect(screen.getByText("配置服务不可用")).toBeInTheDocument();
    expect(screen.queryByText("伸缩策略")).toBeNull();
    expect(screen.queryByText("预计成本")).toBeNull();
    expect(screen.getByRole("button", { name: "重试" })).toBeInTheDocument();
  });
});
