import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { renderPlatformPage, sentJson, stubServer } from "../testing/renderPlatformPage";
import PlatformBrowserBinariesPage from "./PlatformBrowserBinariesPage";
import type { BinaryEntry } from "./types";

const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn() }));
vi.mock("../../frame/ui/toast", () => ({ toastSuccess: toasts.success, toastError: toasts.error, toastInfo: vi.fn() }));

const entry = (kind: string, platform: string, over: Partial<BinaryEntry> = {}): BinaryEntry => ({
  kind,
  platform,
  version: "1.0.0",
  downloadUrl: `https://cdn.example.com/${kind}-${platform}-1.0.0.zip`,
  sha256: "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
  sizeBytes: 1536,
  updatedAt: "2026-03-01T10:00:00Z",
  ...over,
});

const MANIFEST = [
  entry("tarvel_browser", "mac_arm"),
  entry("lightpanda", "win"),
  entry("lightpanda", "ubuntu", { sha256: null, sizeBytes: null }),
  entry("chrome", "win"),
];

function serve(answers: Record<string, (init?: RequestInit) => unknown> = {}) {
  const calls: { call: string; body: unknown }[] = [];
  stubServer((url, init) => {
    const method = init?.method ?? "GET";
    const path = url.pathname.replace("/api/v1", "");
    calls.push({ call: `${method} ${path}`, body: sentJson(init) });
    const answer = answers[`${method} ${path}`];
    if (answer) return answer(init);
    if (path.endsWith("/history"))
      return [
        { id: "h2", version: "1.0.0", isCurrent: true, sizeBytes: 1536, updatedAt: "2026-03-01T10:00:00Z" },
        { id: "h1", version: "0.9.0", isCurrent: false, sizeBytes: 1024, updatedAt: "2026-02-01T10:00:00Z" },
      ];
    return method === "GET" ? MANIFEST : {};
  });
  return calls;
}

const card = (label: string) => screen.getByRole("region", { name: label });
const platformRow = (label: string, platform: string) =>
  within(card(label)).getAllByRole("row").find((r) => r.getAttribute("data-platform") === platform)!;

// Whole pages on a shared two-core machine can take longer than the default 5 s.
describe("PlatformBrowserBinariesPage", { timeout: 20_000 }, () => {
  beforeEach(() => {
    toasts.success.mockClear();
    toasts.error.mockClear();
  });

  it("shows one row per platform in every kind card, unpublished ones with 发布", async () => {
    serve();
    renderPlatformPage(<PlatformBrowserBinariesPage />);
    await screen.findByText("2 / 4 platforms registered");
    expect(within(card("Tarvel Slate")).getByText("0 / 4 platforms registered")).toBeInTheDocument();
    expect(within(card("Lightpanda")).getAllByRole("button", { name: "发布" })).toHaveLength(2);
    const linux = platformRow("Lightpanda", "ubuntu");
    expect(within(linux).getAllByText("-")).toHaveLength(2);
    const mac = platformRow("Tarvel Browser", "mac_arm");
    expect(within(mac).getByText("1.50 KB")).toBeInTheDocument();
    expect(within(mac).getByText("01234567…cdef")).toBeInTheDocument();
    expect(screen.queryByText(/chrome/)).toBeNull();
  });

  it("发布 opens the publish form set to its row's kind and platform", async () => {
    serve();
    renderPlatformPage(<PlatformBrowserBinariesPage />);
    await screen.findByText("2 / 4 platforms registered");
    await userEvent.click(within(platformRow("Lightpanda", "mac_intel")).getByRole("button", { name: "发布" }));
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("上传新版本")).toBeInTheDocument();
    const chosen = [...dialog.querySelectorAll("select")].map((s) => s.value);
    expect(chosen).toEqual(["lightpanda", "mac_intel", "zip"]);
  });

  it("corrects the current version with what is filled, never without a digest, and reloads", async () => {
    const calls = serve();
    renderPlatformPage(<PlatformBrowserBinariesPage />);
    await screen.findByText("2 / 4 platforms registered");
    await userEvent.click(within(platformRow("Tarvel Browser", "mac_arm")).getByRole("button", { name: /^编辑/ }));
    const dialog = await screen.findByRole("dialog");
    const digest = within(dialog).getByLabelText(/SHA-256/);
    await userEvent.clear(digest);
    await userEvent.clear(within(dialog).getByLabelText(/Size/));
    await userEvent.type(within(dialog).getByLabelText(/Size/), "12a3");
    expect(within(dialog).getByLabelText(/Size/)).toHaveValue("123");
    await userEvent.click(within(dialog).getByRole("button", { name: "保存" }));
    expect(toasts.error).toHaveBeenCalledWith("SHA-256 必填:64 位十六进制,节点下载后据此校验");
    expect(calls.some((c) => c.call.startsWith("PATCH"))).toBe(false);

    await userEvent.type(digest, "abc");
    expect(within(dialog).getByText("SHA-256 须为 64 位十六进制")).toBeInTheDocument();
    await userEvent.clear(digest);
    await userEvent.paste("e".repeat(64));
    await userEvent.click(within(dialog).getByRole("button", { name: "保存" }));
    await waitFor(() => expect(toasts.success).toHaveBeenCalledWith("Tarvel Browser / macOS (Apple Silicon) 已更新"));
    const patch = calls.find((c) => c.call.startsWith("PATCH"))!;
    expect(patch).toEqual({
      call: "PATCH /platform/browser-binaries/tarvel_browser/mac_arm",
      body: { downloadUrl: "https://cdn.example.com/tarvel_browser-mac_arm-1.0.0.zip", sha256: "e".repeat(64), sizeBytes: 123 },
    });
    await waitFor(() => expect(calls.filter((c) => c.call === "GET /platform/browser-binaries")).toHaveLength(2));
  });

  it("rolls back only when confirmed", async () => {
    const calls = serve();
    const confirm = vi.spyOn(window, "confirm").mockReturnValueOnce(false).mockReturnValueOnce(true);
    renderPlatformPage(<PlatformBrowserBinariesPage />);
    await screen.findByText("2 / 4 platforms registered");
    await userEvent.click(within(platformRow("Lightpanda", "win")).getByRole("button", { name: "历史版本" }));
    const drawer = await screen.findByRole("dialog");
    await within(drawer).findByText("0.9.0");
    expect(within(drawer).getAllByRole("button", { name: "回滚到此" })).toHaveLength(1);
    await userEvent.click(within(drawer).getByRole("button", { name: "回滚到此" }));
    expect(calls.some((c) => c.call.includes("/rollback/"))).toBe(false);
    await userEvent.click(within(drawer).getByRole("button", { name: "回滚到此" }));
    await waitFor(() => expect(toasts.success).toHaveBeenCalledWith("已回滚"));
    expect(confirm).toHaveBeenCalledWith("确认回滚到此版本?当前 current 会自动转为历史。");
    expect(calls.map((c) => c.call)).toContain("POST /platform/browser-binaries/lightpanda/win/rollback/h1");
  });

  it("toasts a refusal with the server's message", async () => {
    serve({
      "GET /platform/browser-binaries": () =>
        new Response(JSON.stringify({ message: "需要平台运维权限(shared:vm-ops:manage)" }), { status: 403 }),
    });
    renderPlatformPage(<PlatformBrowserBinariesPage />);
    await waitFor(() => expect(toasts.error).toHaveBeenCalledWith("操作失败:需要平台运维权限(shared:vm-ops:manage)"));
  });
});
