import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { renderPlatformPage, stubServer } from "../testing/renderPlatformPage";
import PlatformVmOpsPage from "./PlatformVmOpsPage";
import type { OpsVm } from "./types";

const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn(), info: vi.fn() }));
vi.mock("../../frame/ui/toast", () => ({ toastSuccess: toasts.success, toastError: toasts.error, toastInfo: toasts.info }));

const vm = (id: string, over: Partial<OpsVm> = {}): OpsVm => ({
  id,
  enterpriseId: "ent-demo",
  enterpriseName: "Demo",
  provider: "aws",
  region: "us-east-1",
  publicIp: "10.0.0.1",
  proxyDomain: `${id}.tunnel.tarvel.example`,
  status: "running",
  hasLoginPassword: true,
  ...over,
});

const VMS = [
  vm("vm-alpha-000001"),
  vm("vm-beta"),
  vm("vm-nopass", { hasLoginPassword: false }),
  vm("vm/gone-01", { status: "deleted", publicIp: null }),
];

type Answer = (url: URL, init?: RequestInit) => unknown;

function serve(overrides: Record<string, Answer> = {}) {
  const calls: string[] = [];
  stubServer((url, init) => {
    const method = init?.method ?? "GET";
    const path = url.pathname.replace("/api/v1", "") + url.search;
    calls.push(`${method} ${path}`);
    for (const [suffix, answer] of Object.entries(overrides)) if (path.endsWith(suffix)) return answer(url, init);
    if (path.endsWith("/vms")) return { vms: VMS, scope: "platform" };
    if (path.endsWith("/local-cert")) return { exists: true, daysUntilExpiry: 14, subject: "CN=*.tunnel", notAfter: "2026-04-01", issuer: "O=LE" };
    if (path.endsWith("/health")) return { certDaysLeft: 40, certNotAfter: "2026-05-01" };
    if (path.endsWith("/refresh-cert")) return { success: true };
    if (path.includes("/rotate-certs")) return { success: [1, 2, 3, 4, 5], failed: [1, 2] };
    return new Response(null, { status: 204 });
  });
  return calls;
}

const row = (id: string) => document.querySelector<HTMLElement>(`[data-vm-id="${id}"]`)!;

async function openMenu(id: string, item: string) {
  await userEvent.click(screen.getByRole("button", { name: `操作 ${id}` }));
  await userEvent.click(await screen.findByRole("menuitem", { name: item }));
}

// Whole pages on a shared two-core machine can take longer than the default 5 s.
describe("PlatformVmOpsPage", { timeout: 20_000 }, () => {
  beforeEach(() => {
    toasts.success.mockClear();
    toasts.error.mockClear();
    toasts.info.mockClear();
  });

  it("lists the machines with their scope and the local certificate's state", async () => {
    serve();
    renderPlatformPage(<PlatformVmOpsPage />);
    await waitFor(() => expect(row("vm-alpha-000001")).not.toBeNull());
    expect(screen.getByText("跨企业(platform_admin)")).toBeInTheDocument();
    expect(screen.getByText("4 台")).toBeInTheDocument();
    expect(screen.getByText("即将过期")).toBeInTheDocument();
    const idButton = (id: string) => within(row(id)).getByRole("button", { name: /复制VM ID$/ });
    expect(idButton("vm-alpha-000001")).toHaveTextContent(/^vm-alp…0001$/);
    expect(idButton("vm-beta")).toHaveTextContent(/^vm-beta$/);
    expect(within(row("vm-beta")).getByRole("button", { name: "vm-beta 复制域名" })).toHaveAttribute("title", "vm-beta.tunnel.tarvel.example");
    expect(within(row("vm-nopass")).getByText("✗")).toBeInTheDocument();
    expect(within(row("vm-beta")).getByText("未检查")).toBeInTheDocument();
  });

  it("checks every VM with a password and an address and counts them in the toast", async () => {
    const calls = serve({ "vm-beta/health": () => new Response("{}", { status: 502 }) });
    renderPlatformPage(<PlatformVmOpsPage />);
    await waitFor(() => expect(row("vm-beta")).not.toBeNull());
    await userEvent.click(screen.getByRole("button", { name: "全量健康检查" }));
    await waitFor(() => expect(toasts.success).toHaveBeenCalledWith("健康检查完成:2 台 VM"));
    expect(calls.filter((c) => c.endsWith("/health"))).toEqual([
      "GET /platform/vm-ops/vms/vm-alpha-000001/health",
      "GET /platform/vm-ops/vms/vm-beta/health",
    ]);
    expect(within(row("vm-alpha-000001")).getByText("40 天")).toBeInTheDocument();
    // The failed check leaves its cell as it was.
    expect(within(row("vm-beta")).getByText("未检查")).toBeInTheDocument();
  });

  it("rotates platform-wide and reports a partial success", async () => {
    const calls = serve();
    renderPlatformPage(<PlatformVmOpsPage />);
    await waitFor(() => expect(row("vm-beta")).not.toBeNull());
    await userEvent.click(screen.getByRole("button", { name: "批量刷新证书" }));
    await waitFor(() => expect(toasts.info).toHaveBeenCalled());
    expect(toasts.info.mock.calls[0]![0]).toBe("成功 5,失败 2");
    expect(calls).toContain("POST /platform/vm-ops/rotate-certs?scope=platform");
  });

  it.each([
    ["the server's reason", { success: false, errorMessage: "ssh: handshake failed", stderr: "exit 255" }, "刷新失败: ssh: handshake failed"],
    ["stderr without a reason", { success: false, stderr: "exit 255" }, "刷新失败: exit 255"],
    ["a failed request", new Response("{}", { status: 500 }), "刷新失败: 未知"],
  ])("a failed refresh toasts %s", async (_case, answer, text) => {
    serve({ "/refresh-cert": () => answer });
    renderPlatformPage(<PlatformVmOpsPage />);
    await waitFor(() => expect(row("vm-beta")).not.toBeNull());
    await openMenu("vm-beta", "刷新证书");
    await waitFor(() => expect(toasts.error).toHaveBeenCalledWith(text));
  });

  it("refreshes one certificate and checks that VM again", async () => {
    const calls = serve();
    renderPlatformPage(<PlatformVmOpsPage />);
    await waitFor(() => expect(row("vm-beta")).not.toBeNull());
    await openMenu("vm-beta", "刷新证书");
    await waitFor(() => expect(within(row("vm-beta")).getByText("40 天")).toBeInTheDocument());
    expect(toasts.success).toHaveBeenCalledWith("证书已刷新");
    expect(calls.slice(-2)).toEqual(["POST /platform/vm-ops/vms/vm-beta/refresh-cert", "GET /platform/vm-ops/vms/vm-beta/health"]);
  });

  it("deletes only a destroyed VM's record, encoding its id, and keeps a refusal in the dialog", async () => {
    let refuse = true;
    const calls = serve({
      "/record": () => (refuse ? new Response(JSON.stringify({ message: "记录被占用" }), { status: 409 }) : new Response(null, { status: 204 })),
    });
    renderPlatformPage(<PlatformVmOpsPage />);
    await waitFor(() => expect(row("vm-beta")).not.toBeNull());

    await openMenu("vm-beta", "删除记录");
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText(/当前状态为 running，暂不能删除记录/)).toBeInTheDocument();
    expect(within(dialog).getByRole("button", { name: "确认删除记录" })).toBeDisabled();
    await userEvent.click(within(dialog).getByRole("button", { name: "取消" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());

    await openMenu("vm/gone-01", "删除记录");
    const second = await screen.findByRole("dialog");
    await userEvent.click(within(second).getByRole("button", { name: "确认删除记录" }));
    expect(await within(second).findByText("记录被占用")).toBeInTheDocument();
    expect(row("vm/gone-01")).not.toBeNull();

    refuse = false;
    await userEvent.click(within(second).getByRole("button", { name: "确认删除记录" }));
    await waitFor(() => expect(row("vm/gone-01")).toBeNull());
    expect(toasts.success).toHaveBeenCalledWith("VM 记录已删除");
    expect(calls).toContain("DELETE /platform/vm-ops/vms/vm%2Fgone-01/record");
  });

  it("shows the server's refusal instead of an empty fleet", async () => {
    serve({
      "/vms": () => new Response(JSON.stringify({ message: "权限不足: 需要 shared:vm-ops:manage" }), { status: 403 }),
      "/local-cert": () => new Response("{}", { status: 403 }),
    });
    renderPlatformPage(<PlatformVmOpsPage />);
    expect(await screen.findByText("权限不足: 需要 shared:vm-ops:manage")).toBeInTheDocument();
    expect(screen.getByText("缺失")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "全量健康检查" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "批量刷新证书" })).toBeDisabled();
  });

  it("loads the list again on 重试 after a failure and shows it once it comes", async () => {
    let refuse = true;
    const calls = serve({ "/vms": () => (refuse ? new Response("{}", { status: 503 }) : { vms: VMS, scope: "platform" }) });
    renderPlatformPage(<PlatformVmOpsPage />);
    const retry = await screen.findByRole("button", { name: "重试" });
    refuse = false;
    await userEvent.click(retry);
    await waitFor(() => expect(row("vm-beta")).not.toBeNull());
    expect(screen.queryByRole("button", { name: "重试" })).toBeNull();
    expect(calls.filter((call) => call === "GET /platform/vm-ops/vms")).toHaveLength(2);
  });
});
