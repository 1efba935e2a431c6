import { addToast } from "@heroui/react";
import { screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { VmRecord } from "../api/types";
import { renderView, stubClusterServer } from "../testing/renderView";
import FleetPage from "./FleetPage";

vi.mock("@heroui/react", async (original) => ({ ...(await original<object>()), addToast: vi.fn() }));

const vm = (id: string, patch: Partial<VmRecord>): VmRecord => ({
  id,
  name: id,
  status: "running",
  ownerType: "user",
  region: "us-west-2",
  createdAt: "2026-03-01T10:00:00Z",
  ...patch,
});

const FLEET = [
  vm("node-vm", { ownerType: "cluster-node", provisionPhase: "ready" }),
  vm("user-vm", {}),
  vm("pool-vm", { ownerType: "shared-pool", status: "active" }),
  vm("stopped-vm", { status: "stopped" }),
];

const row = (id: string) => document.querySelector<HTMLElement>(`tr[data-vm-id="${id}"]`)!;

// Dialogs and popovers animate; a busy machine needs more than the default five seconds.
describe("FleetPage", { timeout: 30_000 }, () => {
  it("offers terminate on node machines, enrol on running ones and nothing on the rest", async () => {
    stubClusterServer(() => FLEET);
    renderView(<FleetPage />, "/nodes/fleet");
    await screen.findByText("user-vm");
    expect(within(row("node-vm")).getByRole("button", { name: "终止 VM" })).toBeInTheDocument();
    expect(within(row("node-vm")).queryByRole("button", { name: /上跑集群/ })).not.toBeInTheDocument();
    expect(within(row("user-vm")).getByRole("button", { name: "在 user-vm 上跑集群" })).toBeInTheDocument();
    expect(within(row("user-vm")).queryByRole("button", { name: "终止 VM" })).not.toBeInTheDocument();
    expect(within(row("stopped-vm")).queryByRole("button", { name: /终止 VM|上跑集群/ })).not.toBeInTheDocument();
    expect(within(row("stopped-vm")).getAllByText("—").length).toBeGreaterThan(0);
    expect(screen.getByTestId("fleet-stats")).toHaveTextContent(/4VM 总数1集群节点 VM3运行中/);
  });

  it("enrols the whole selection and reports partial failure in a long error toast", async () => {
    const server = stubClusterServer((_url, init) =>
      init?.method === "POST" ? { enrolled: 1, failed: [{ id: "pool-vm", error: "SSH 不可达" }] } : FLEET,
    );
    renderView(<FleetPage />, "/nodes/fleet");
    await screen.findByText("user-vm");
    await userEvent.click(screen.getByRole("checkbox", { name: "全选可部署 VM" }));
    expect(screen.getByText("已选 2")).toBeInTheDocument();
    expect(within(row("node-vm")).getByRole("checkbox")).toBeDisabled();
    expect(within(row("stopped-vm")).getByRole("checkbox")).toBeDisabled();

    await userEvent.click(screen.getByRole("button", { name: "设为集群节点" }));
    await vi.waitFor(() =>
      expect(addToast).toHaveBeenCalledWith(expect.objectContaining({ title: "下发 1 台,失败 1:SSH 不可达", color: "danger", timeout: 8_000 })),
    );
    const sent = server.requested("/enroll-bulk");
    expect(sent).toHaveLength(1);
    expect(screen.queryByText(/^已选/)).not.toBeInTheDocument();
    // The success marked the fleet stale.
    await vi.waitFor(() => expect(server.requested("/buyer/cluster/vm-fleet").length).toBe(2));
  });

  it("reports a refused termination with the server's message and leaves the list alone", async () => {
    const server = stubClusterServer((_url, init) =>
      init?.method === "DELETE"
        ? new Response(JSON.stringify({ message: "云商配额不足" }), { status: 409 })
        : FLEET,
    );
    renderView(<FleetPage />, "/nodes/fleet");
    await screen.findByText("user-vm");
    await userEvent.click(within(row("node-vm")).getByRole("button", { name: "终止 VM" }));
    expect(await screen.findByText("终止 VM node-vm?")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "确认终止" }));
    await vi.waitFor(() => expect(addToast).toHaveBeenCalledWith(expect.objectContaining({ title: "云商配额不足", color: "danger" })));
    expect(server.requested("/buyer/cluster/vm-fleet")).toHaveLength(1);
    // Still open for another try.
    expect(screen.getByRole("button", { name: "确认终止" })).toBeInTheDocument();
  });

  it("shows the error panel when the first list fails, and the empty state for an empty fleet", async () => {
    stubClusterServer(() => new Response("<html>", { status: 502 }));
    const { unmount } = renderView(<FleetPage />, "/nodes/fleet");
    expect(await screen.findByText("VM 机队加载失败")).toBeInTheDocument();
    expect(screen.getByText("HTTP 502 on /buyer/cluster/vm-fleet")).toBeInTheDocument();
    unmount();

    stubClusterServer(() => []);
    renderView(<FleetPage />, "/nodes/fleet");
    expect(await screen.findByText("机队为空")).toBeInTheDocument();
    expect(screen.getAllByRole("button", { name: "创建集群节点" })).toHaveLength(2);
  });
});
