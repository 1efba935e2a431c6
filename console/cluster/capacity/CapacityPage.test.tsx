import { screen, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { NodeScore } from "../api/types";
import { renderView, stubClusterServer } from "../testing/renderView";
import CapacityPage from "./CapacityPage";

const SCORES: NodeScore[] = [
  {
    nodeId: "node-0123456789abcdef",
    node_name: "edge-use1-01",
    active_tasks: 17,
    effective_max: 20,
    successRate: "0.9512",
    riskSignalRate: "0.0290",
    avgLatencyMs: 4210,
    p95LatencyMs: 9050,
    sampleN: 41,
  },
  { nodeId: "node-b", node_name: "edge-b", active_tasks: 3, successRate: 0, riskSignalRate: 0.1, avgLatencyMs: 0, sampleN: 0 },
];

const cells = (nodeId: string) =>
  Array.from(document.querySelectorAll(`[data-node-id="${nodeId}"] td`), (td) => td.textContent);

describe("CapacityPage", () => {
  it("counts, lists and colours the scores the server sends, numeric texts and zeros included", async () => {
    stubClusterServer(() => ({ scores: SCORES }));
    renderView(<CapacityPage />, "/cluster/capacity");
    await screen.findByText("edge-use1-01");
    const cards = within(screen.getByTestId("capacity-cards"));
    const card = (label: string) => cards.getByText(label).parentElement!.textContent;
    expect([card("节点总数"), card("健康"), card("高风险"), card("饱和")]).toEqual([
      "2节点总数1 节点无评分历史",
      "1健康",
      "1高风险",
      "1饱和",
    ]);

    expect(cells("node-0123456789abcdef")).toEqual([
      "edge-use1-01node-0123456",
      "17/20",
      "95.1%",
      "4210 ms",
      "9050 ms",
      "2.90%",
      "n=41",
    ]);
    expect(cells("node-b")).toEqual(["edge-bnode-b", "3/?", "-", "-", "-", "10.00%", "n=0"]);
    expect(document.querySelector('[data-node-id="node-b"] [data-tone]')).toHaveAttribute("data-tone", "default");
    expect(document.querySelector('[data-node-id="node-0123456789abcdef"] [data-tone]')).toHaveAttribute("data-tone", "warning");
    expect(screen.getByText(/^score = w\.load \* \(1 - active\/max\)/)).toBeInTheDocument();
  });

  it("shows the error panel above the cards when the request fails", async () => {
    stubClusterServer(() => new Response(JSON.stringify({ message: "评分服务不可用" }), { status: 503 }));
    renderView(<CapacityPage />, "/cluster/capacity");
    expect(await screen.findByText("评分服务不可用")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "重试" })).toBeInTheDocument();
    expect(screen.queryByText("暂无在线节点")).not.toBeInTheDocument();
  });
});
