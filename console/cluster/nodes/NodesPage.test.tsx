import { addToast } from "@heroui/react";
import { screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { BuyerAdminApiProvider } from "../../frame/api";
import type { ClusterNode, VmRecord } from "../api/types";
import { renderView, stubClusterServer } from "../testing/renderView";
import NodesPage from "./NodesPage";

vi.mock("@heroui/react", async (original) => ({ ...(await original<object>()), addToast: vi.fn() }));

const node = (id: string, patch: Partial<ClusterNode>): ClusterNode => ({
  id,
  nodeName: id,
  region: "us-west-2",
  engine: "lightpanda",
  status: "online",
  createdAt: "2026-03-01T10:00:00Z",
  ...patch,
});

const NODES = [
  node("edge-online", { activeTasks: 2 }),
  node("edge-offline", { status: "offline" }),
  node("edge-new", { status: "provisioning", admissionReason: "等待 TLS 隧道证书下发" }),
];

const renderNodes = (entry = "/nodes") =>
  renderView(
    <BuyerAdminApiProvider baseUrl="http://localhost/api/v1" getJwt={() => undefined}>
      <NodesPage />
    </BuyerAdminApiProvider>,
    entry,
  );
const row = (id: string) => document.querySelector<HTMLElement>(`tr[data-node-id="${id}"]`)!;
const json = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });

describe("NodesPage", { timeout: 30_000 }, () => {
  it("offers the actions each status allows and shows a pending admission's reason", async () => {
    stubClusterServer(() => ({ nodes: NODES }));
    renderNodes();
    await screen.findByText("edge-online");
    const names = (id: string) => within(row(id)).getAllByRole("button").map((b) => b.textContent).slice(1);
    expect(names("edge-online")).toEqual(["Drain", "删除"]);
    expect(names("edge-offline")).toEqual(["上线", "删除"]);
    expect(names("edge-new")).toEqual(["删除"]);
    expect(within(row("edge-new")).getByText("等待 TLS 隧道证书下发")).toBeInTheDocument();
    expect(screen.getByTestId("node-stats")).toHaveTextContent(/3总节点1在线1准入中能力未达标1离线0排空中2活跃任务/);
  });

  it("says why a drain was refused and does not re-read the list", async () => {
    const server = stubClusterServer((_url, init) =>
      init?.method === "POST" ? json({ message: "只有在线节点可以排空 (当前状态 draining)" }, 409) : { nodes: NODES },
    );
    renderNodes();
    await screen.findByText("edge-online");
    await userEvent.click(within(row("edge-online")).getByRole("button", { name: "Drain" }));
    await vi.waitFor(() =>
      expect(addToast).toHaveBeenCalledWith(expect.objectContaining({ title: "只有在线节点可以排空 (当前状态 draining)", color: "danger" })),
    );
    expect(server.requested("/nodes/edge-online/drain")).toHaveLength(1);
    expect(server.requested("/buyer/cluster/nodes")).toHaveLength(1);
  });

  it("deletes only after confirmation, then re-reads the list", async () => {
    const server = stubClusterServer((_url, init) => (init?.method === "DELETE" ? new Response(null, { status: 204 }) : { nodes: NODES }));
    renderNodes();
    await screen.findByText("edge-online");
    await userEvent.click(within(row("edge-offline")).getByRole("button", { name: "删除" }));
    const dialog = await screen.findByRole("dialog", { name: "确认删除节点" });
    expect(dialog).toHaveTextContent("确定要删除节点 edge-offline 吗?此操作不可恢复。");
    expect(server.requested("/nodes/edge-offline")).toHaveLength(0);
    await userEvent.click(within(dialog).getByRole("button", { name: "删除" }));
    await vi.waitFor(() => expect(server.requested("/nodes/edge-offline")).toHaveLength(1));
    await vi.waitFor(() => expect(server.requested("/buyer/cluster/nodes")).toHaveLength(2));
  });

  it("sends the region exactly as typed", async () => {
    const server = stubClusterServer(() => ({ nodes: NODES }));
    renderNodes();
    await screen.findByText("edge-online");
    await userEvent.type(screen.getByLabelText("区域筛选"), "us west");
    await vi.waitFor(() => expect(server.urls.at(-1)!.search).toBe("?region=us+west"));
  });

  it("reopens from its address: filters and the open node's drawer, written back as they change", async () => {
    const server = stubClusterServer(() => ({ nodes: NODES }));
    const view = renderNodes("/nodes?region=us-west-2&status=offline&node=edge-offline");
    const drawer = await screen.findByRole("dialog");
    expect(within(drawer).getByText("节点详情")).toBeInTheDocument();
    expect(within(drawer).getByRole("button", { name: "复制链接" })).toBeInTheDocument();
    const asked = server.requested("/buyer/cluster/nodes")[0]!;
    expect([asked.searchParams.get("region"), asked.searchParams.get("status")]).toEqual(["us-west-2", "offline"]);

    await userEvent.keyboard("{Escape}");
    await vi.waitFor(() => expect(view.location()).toBe("/nodes?region=us-west-2&status=offline"));
    // The page takes the keyboard again once the drawer has gone, not while it slides out.
    await vi.waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    await userEvent.clear(screen.getByLabelText("区域筛选"));
    await vi.waitFor(() => expect(view.location()).toBe("/nodes?status=offline"));
    await userEvent.click(within(row("edge-online")).getByText("edge-online"));
    await vi.waitFor(() => expect(view.location()).toBe("/nodes?status=offline&node=edge-online"));
  });

  it("add dialog: lists machines that can become nodes and writes the outcome under them", async () => {
    const vms: VmRecord[] = [
      { id: "vm-a", name: "alpha", status: "running", ownerType: "user", region: "us-west-2", createdAt: "" },
      { id: "vm-b", status: "active", ownerType: "shared-pool", region: "eu-west-1", createdAt: "", publicIpAddress: "1.2.3.4" },
      { id: "vm-node", status: "running", ownerType: "cluster-node", region: "us-west-2", createdAt: "" },
      { id: "vm-stopped", status: "stopped", ownerType: "user", region: "us-west-2", createdAt: "" },
    ];
    const server = stubClusterServer((url, init) => {
      if (url.pathname.endsWith("/enroll-bulk")) {
        return { enrolled: 2, failed: [{ error: "A" }, { error: "A" }, { error: "B" }] };
      }
      if (url.pathname.endsWith("/vm-fleet") && init?.method !== "POST") return vms;
      return { nodes: NODES };
    });
    renderNodes();
    await screen.findByText("edge-online");
    expect(server.requested("/vm-fleet")).toHaveLength(0);
    await userEvent.click(screen.getByRole("button", { name: "添加节点" }));
    const dialog = await screen.findByRole("dialog", { name: /添加集群节点/ });
    await within(dialog).findByText("alpha");
    expect([...dialog.querySelectorAll("tr[data-vm-id]")].map((r) => r.getAttribute("data-vm-id"))).toEqual(["vm-a", "vm-b"]);
    const enrol = within(dialog).getByRole("button", { name: "设为集群节点" });
    expect(enrol).toBeDisabled();

    await userEvent.click(within(dialog).getByRole("checkbox", { name: "全选" }));
    await userEvent.click(within(dialog).getByRole("button", { name: "设为集群节点 (2)" }));
    expect(await within(dialog).findByText("已下发 2 台,失败 3 —— A;B")).toHaveClass("text-danger");
    expect(JSON.parse(String(vi.mocked(fetch).mock.calls.find(([u]) => String(u).endsWith("/enroll-bulk"))![1]!.body))).toEqual({
      ids: ["vm-a", "vm-b"],
    });
    expect(within(dialog).getByRole("button", { name: "设为集群节点" })).toBeDisabled();

    await userEvent.click(within(dialog).getByRole("button", { name: "知道了" }));
    await vi.waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());
    await userEvent.click(screen.getByRole("button", { name: "添加节点" }));
    const reopened = await screen.findByRole("dialog", { name: /添加集群节点/ });
    await within(reopened).findByText("alpha");
    expect(within(reopened).queryByText(/已下发/)).not.toBeInTheDocument();
  });
});
