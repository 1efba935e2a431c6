import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { BuyerAdminApiProvider } from "../../frame/api";
import type { AutoscaleConfig, ClusterNode } from "../api/types";
import { renderView, stubClusterServer } from "../testing/renderView";
import RegionsPage from "./RegionsPage";

const nodes: Partial<ClusterNode>[] = [
  { id: "n1", region: "sa-east-1", status: "offline" },
  { id: "n2", region: "us-east-1", status: "online", activeTasks: 4 },
];

const renderRegions = () =>
  renderView(
    <BuyerAdminApiProvider baseUrl="http://localhost/api/v1" getJwt={() => undefined}>
      <RegionsPage />
    </BuyerAdminApiProvider>,
    "/scaling/regions",
  );

// Rendering the toolkit in jsdom takes seconds on a busy machine.
describe("RegionsPage", { timeout: 30_000 }, () => {
  it("shows a card for an unknown region but no toggle, and saves the choice in click order", async () => {
    let config: AutoscaleConfig = { preferredRegions: ["ap-northeast-1"] };
    const puts: AutoscaleConfig[] = [];
    stubClusterServer((url, init) => {
      if (url.pathname.endsWith("/nodes")) return { nodes };
      if (init?.method === "PUT") {
        puts.push(JSON.parse(String(init.body)) as AutoscaleConfig);
        config = { ...config, ...puts.at(-1) };
      }
      return config;
    });
    renderRegions();

    const cards = await screen.findByTestId("region-cards");
    const unknown = within(cards).getByText("sa-east-1").parentElement!;
    expect(within(unknown).getByText("0 / 1")).toHaveClass("text-danger");
    expect(within(cards).getByText("1 / 1")).toHaveClass("text-success");
    expect(within(cards).getByText("4 个活跃任务")).toBeInTheDocument();
    expect(document.querySelector('button[data-region="sa-east-1"]')).toBeNull();

    const toggle = (code: string) => document.querySelector<HTMLButtonElement>(`button[data-region="${code}"]`)!;
    await waitFor(() => expect(toggle("ap-northeast-1")).toHaveAttribute("aria-pressed", "true"));
    const save = screen.getByRole("button", { name: "保存" });
    expect(save).toBeDisabled();

    await userEvent.click(toggle("ap-northeast-1"));
    await userEvent.click(toggle("eu-west-1"));
    await userEvent.click(toggle("us-east-1"));
    await userEvent.click(save);
    await waitFor(() => expect(puts).toEqual([{ preferredRegions: ["eu-west-1", "us-east-1"] }]));
    await waitFor(() => expect(screen.getByRole("button", { name: "保存" })).toBeDisabled());
    expect(toggle("ap-northeast-1")).toHaveAttribute("aria-pressed", "false");
  });

  it("says so when there are no nodes", async () => {
    stubClusterServer((url) => (url.pathname.endsWith("/nodes") ? { nodes: [] } : {}));
    renderRegions();
    expect(await screen.findByText("暂无节点")).toBeInTheDocument();
    expect(screen.getByText("先去「节点列表」注册第一个节点")).toBeInTheDocument();
  });
});
