import { addToast } from "@heroui/react";
import { screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { NodePool, PoolState } from "../api/types";
import { renderView, stubClusterServer } from "../testing/renderView";
import BrowserPoolPage from "./BrowserPoolPage";

// The filter field's renders are counted: each one registers the field's ids with the toolkit
// for as long as the field stays, so a field rendered with every refresh gathers them without end.
const filterRenders = vi.hoisted(() => ({ count: 0 }));
vi.mock("@heroui/react", async (original) => {
  const toolkit = await original<typeof import("@heroui/react")>();
  const { createElement, forwardRef } = await import("react");
  const Input = forwardRef<HTMLInputElement, React.ComponentProps<typeof toolkit.Input>>((props, ref) => {
    filterRenders.count += 1;
    return createElement(toolkit.Input, { ...props, ref });
  });
  return { ...toolkit, addToast: vi.fn(), Input };
});

const NODE: NodePool = {
  nodeId: "node/1",
  nodeName: "edge-use1-01",
  region: "us-east-1",
  instanceType: "t3.large",
  status: "online",
  live: true,
  activeTasks: 1,
  currentInstances: 2,
  effectiveMax: 6,
  declaredMax: 8,
  minInstances: 1,
  breakdown: { busy: 1, ready: 1, starting: 0, crashed: 0, reaping: 0 },
  instances: [
    {
      port: 9222,
      pid: 4101,
      status: "busy",
      tasksCompleted: 12,
      tasksFailed: 1,
      restarts: 0,
      progress: { phase: "extracting", taskType: "asin_detail", startedAt: 1_000, updatedAt: 13_300, url: "https://example.com/dp/1", netRequests: 14 },
    },
    { port: 9223, status: "ready", tasksCompleted: 3, tasksFailed: 0, restarts: 1 },
  ],
};
const STATE: PoolState = {
  totals: { active: 1, current: 2, effective: 6, declared: 8, safe: 5, ready: 1, busy: 1, starting: 0, crashed: 0, reaping: 0 },
  byNode: [NODE],
};
const json = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });

describe("BrowserPoolPage", { timeout: 30_000 }, () => {
  it("shows capacity, the self-reduction note and each instance's progress", async () => {
    stubClusterServer((url) => (url.pathname.endsWith("/utilization") ? { cluster: [{ active: 1, effective: 6, declared: 8 }], perNode: [] } : STATE));
    renderView(<BrowserPoolPage />, "/browser-pool");
    // A pool this small opens every node: the summary line carries the heading's figures.
    const toggle = await screen.findByRole("button", { name: "edge-use1-01" });
    expect(toggle).toHaveAttribute("aria-expanded", "true");
    const summary = document.querySelector<HTMLElement>('[data-node-pool="node/1"]')!;
    expect(summary).toHaveTextContent("1/2 活跃 · effective 6 / declared 8 · min 1");
    expect(screen.getByText("1 实例正在跑任务 · 2 当前已 spawn / 6 实时承载 / 8 配置上限")).toBeInTheDocument();
    expect(screen.getByText(/^1 个节点压力自降中,实时承载比配置低 2 实例/)).toBeInTheDocument();
    expect(screen.getByText("自降中 6/8")).toBeInTheDocument();
    expect(screen.getByText("刚开始采样 · 当前 1")).toBeInTheDocument();
    expect(screen.getByText("暂无采样(需运行 ≥1 分钟)")).toBeInTheDocument();
    const busy = document.querySelector<HTMLElement>('tr[data-port="9222"]')!;
    expect(busy).toHaveTextContent("pid 4101");
    expect(within(busy).getByText("抽取中")).toBeInTheDocument();
    expect(busy).toHaveTextContent("·12.3s");
    expect(busy).toHaveTextContent("https://example.com/dp/1 · 14 请求");
    expect(document.querySelector('tr[data-port="9223"]')).toHaveTextContent("空闲");
    expect(screen.getByTestId("pool-stats")).toHaveTextContent("17%");

    await userEvent.click(toggle);
    expect(toggle).toHaveAttribute("aria-expanded", "false");
    expect(document.querySelector('tr[data-port="9222"]')).toBeNull();
    expect(summary).toHaveTextContent("自降中 6/8");
  });

  it("warns before destroying a busy instance and encodes the node id in the request", async () => {
    const server = stubClusterServer((_url, init) => (init?.method === "POST" ? { destroyed: true } : STATE));
    renderView(<BrowserPoolPage />, "/browser-pool");
    await userEvent.click(await screen.findByRole("button", { name: "销毁实例 :9222" }));
    expect(await screen.findByText("⚠ 该实例正在执行任务,销毁将中断当前任务(任务会进重试队列)。")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "确认销毁" }));
    await vi.waitFor(() => expect(addToast).toHaveBeenCalledWith(expect.objectContaining({ title: "实例 :9222 已销毁,节点将自动重建" })));
    expect(server.urls.some((u) => u.pathname.endsWith("/browser-pool/node%2F1/9222/destroy"))).toBe(true);

    await userEvent.click(screen.getByRole("button", { name: "销毁实例 :9223" }));
    expect(await screen.findByText("节点会自动重建一个干净实例补位。")).toBeInTheDocument();
  });

  it("tells the operator why a destroy failed", async () => {
    stubClusterServer((_url, init) => (init?.method === "POST" ? json({ message: "实例不存在: :9223" }, 404) : STATE));
    renderView(<BrowserPoolPage />, "/browser-pool");
    await userEvent.click(await screen.findByRole("button", { name: "销毁实例 :9223" }));
    await userEvent.click(await screen.findByRole("button", { name: "确认销毁" }));
    await vi.waitFor(() => expect(addToast).toHaveBeenCalledWith(expect.objectContaining({ title: "实例不存在: :9223", color: "danger" })));
  });

  it("closes a large pool's nodes, filters them and moves between them by keyboard", async () => {
    const node = (n: number): NodePool => ({
      ...NODE,
      nodeId: `n${n}`,
      nodeName: `edge-${n}`,
      region: n % 2 ? "us-east-1" : "eu-west-1",
      currentInstances: 0,
      instances: [],
    });
    stubClusterServer(() => ({ ...STATE, byNode: Array.from({ length: 13 }, (_, i) => node(i + 1)) }));
    renderView(<BrowserPoolPage />, "/browser-pool");
    expect(await screen.findByRole("button", { name: "edge-1" })).toHaveAttribute("aria-expanded", "false");
    expect(screen.getByText("13 个节点")).toBeInTheDocument();

    const filter = screen.getByRole("textbox", { name: "筛选节点" });
    await userEvent.type(filter, "US-EAST");
    await vi.waitFor(() => expect(screen.queryByRole("button", { name: "edge-2" })).toBeNull());
    expect(screen.getByText("7 / 13 个节点")).toBeInTheDocument();
    await userEvent.type(filter, " nothing");
    expect(await screen.findByText("没有匹配的节点")).toBeInTheDocument();
    await userEvent.clear(filter);
    await screen.findByRole("button", { name: "edge-2" });

    screen.getByRole("button", { name: "edge-1" }).focus();
    await userEvent.keyboard("{ArrowDown}");
    expect(screen.getByRole("button", { name: "edge-2" })).toHaveFocus();
    await userEvent.keyboard("{End}");
    expect(screen.getByRole("button", { name: "edge-13" })).toHaveFocus();
    await userEvent.keyboard("{Enter}");
    expect(await screen.findByText("lazy 池待激活")).toBeInTheDocument();
    await userEvent.keyboard("{Home}{ArrowUp}");
    expect(screen.getByRole("button", { name: "edge-1" })).toHaveFocus();
  });

  it("renders the filter field again for its own text, not for a refresh of the pool", async () => {
    let refreshes = 0;
    stubClusterServer((url) => {
      if (url.pathname.endsWith("/utilization")) return { cluster: [], perNode: [] };
      refreshes += 1;
      return { ...STATE, byNode: [{ ...NODE, activeTasks: refreshes }] };
    });
    renderView(<BrowserPoolPage />, "/browser-pool");
    await screen.findByRole("button", { name: "edge-use1-01" });
    const summary = document.querySelector<HTMLElement>('[data-node-pool="node/1"]')!;
    expect(summary).toHaveTextContent("1/2 活跃");
    const rendersBefore = filterRenders.count;
    for (const tasks of [2, 3]) {
      await userEvent.click(screen.getByRole("button", { name: "刷新" }));
      await vi.waitFor(() => expect(summary).toHaveTextContent(`${tasks}/2 活跃`));
    }
    expect(filterRenders.count).toBe(rendersBefore);
    await userEvent.type(screen.getByRole("textbox", { name: "筛选节点" }), "e");
    expect(filterRenders.count).toBeGreaterThan(rendersBefore);
  });

  it("follows a node's load on its pressure chip when nothing else of it moved", async () => {
    const loads = [0.2, 0.95, 0.97, 0.5];
    let refreshes = 0;
    stubClusterServer((url) => {
      if (url.pathname.endsWith("/utilization")) return { cluster: [], perNode: [] };
      const systemLoad = loads[Math.min(refreshes, loads.length - 1)];
      refreshes += 1;
      return { ...STATE, byNode: [{ ...NODE, effectiveMax: 8, systemLoad, memPressure: 0.4 }] };
    });
    renderView(<BrowserPoolPage />, "/browser-pool");
    await screen.findByRole("button", { name: "edge-use1-01" });
    const summary = document.querySelector<HTMLElement>('[data-node-pool="node/1"]')!;
    expect(summary.querySelector("[data-pressure]")).toBeNull();
    for (const text of ["压力高 load=0.95 mem=40%", "压力高 load=0.97 mem=40%", null]) {
      await userEvent.click(screen.getByRole("button", { name: "刷新" }));
      await vi.waitFor(() => expect(summary.querySelector("[data-pressure]")?.textContent ?? null).toBe(text));
    }
  });

  it("shows the load error with zeroed figures, and the no-node state", async () => {
    stubClusterServer(() => new Response("", { status: 503 }));
    const first = renderView(<BrowserPoolPage />, "/browser-pool");
    expect(await screen.findByText("浏览器池加载失败")).toBeInTheDocument();
    expect(screen.getByText("尚无节点上报容量")).toBeInTheDocument();
    expect(screen.getByTestId("pool-stats")).toHaveTextContent("0%");
    first.unmount();

    stubClusterServer(() => ({}));
    const view = renderView(<BrowserPoolPage />, "/browser-pool");
    expect(await screen.findByText("暂无节点")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "去节点列表" }));
    expect(view.location()).toBe("/nodes");
  });
});
