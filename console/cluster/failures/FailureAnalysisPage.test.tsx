import { act, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { addToast } from "@heroui/react";
import { describe, expect, it, vi } from "vitest";
import type { TaskArtifact, TaskRecord } from "../api/types";
import { renderView, stubClusterServer } from "../testing/renderView";
import FailureAnalysisPage from "./FailureAnalysisPage";

vi.mock("@heroui/react", async (original) => ({ ...(await original<object>()), addToast: vi.fn() }));

const failed = (id: string, failureReason: string, nodeId?: string): TaskRecord => ({
  id,
  type: "keyword-search",
  status: "failed",
  createdAt: "2026-03-01T10:00:00Z",
  failureReason,
  nodeId,
});

describe("FailureAnalysisPage", () => {
  it("groups failures with top node, count tone and at most three samples", async () => {
    const timeouts = ["A", "B", "B", "A", "C"].map((n, i) => failed(`t${i}`, "navigation timeout after 30000ms", n));
    const server = stubClusterServer(() => ({ tasks: [failed("c0", "captcha challenge detected"), ...timeouts] }));
    renderView(<FailureAnalysisPage />, "/tasks/failures");

    const timeoutRow = (await screen.findByText("执行超时")).closest("tr")!;
    expect(within(timeoutRow).getByText("A")).toBeInTheDocument();
    expect(within(timeoutRow).getByText("(2 次)")).toBeInTheDocument();
    expect(within(timeoutRow).getByText("+2")).toBeInTheDocument();
    expect(timeoutRow.querySelectorAll("[data-sample]")).toHaveLength(3);

    const captchaRow = screen.getByText("验证码拦截").closest("tr")!;
    expect(within(captchaRow).getByText("-")).toBeInTheDocument();
    expect(within(captchaRow).queryByText(/次\)/)).not.toBeInTheDocument();
    // Largest group first.
    expect([...document.querySelectorAll("tr[data-category]")].map((r) => r.getAttribute("data-category"))).toEqual([
      "timeout",
      "captcha",
    ]);
    expect(server.requested("/buyer/cluster/tasks")[0]!.search).toBe("?status=failed&limit=200");
  });

  it.each<[string, TaskArtifact[], string]>([
    [
      "still uploading",
      [{ id: "a", kind: "debug-bundle", sizeBytes: 1, sha256: "x", status: "uploading", downloadUrl: "http://x/b" }],
      "debug-bundle 还未生成(OutboxWorker 异步打包,稍后重试)",
    ],
    ["missing", [{ id: "a", kind: "har", sizeBytes: 1, sha256: "x", status: "committed" }], "debug-bundle 还未生成(OutboxWorker 异步打包,稍后重试)"],
    [
      "a script address",
      [{ id: "a", kind: "debug-bundle", sizeBytes: 1, sha256: "x", status: "committed", downloadUrl: "javascript:alert(1)" }],
      "下载 URL 不是 http(s) 地址,未打开",
    ],
  ])("does not open the bundle when it is %s", async (_, artifacts, toast) => {
    stubClusterServer((url) => (url.pathname.endsWith("/artifacts") ? { artifacts } : { tasks: [failed("t1", "boom", "A")] }));
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    renderView(<FailureAnalysisPage />, "/tasks/failures");
    await userEvent.click(await screen.findByRole("button", { name: "下载 t1 的 debug-bundle" }));
    await vi.waitFor(() => expect(addToast).toHaveBeenCalledWith(expect.objectContaining({ title: toast })));
    expect(open).not.toHaveBeenCalled();
  });

  it("opens a committed bundle and retries a sample without re-reading the list", async () => {
    const server = stubClusterServer((url, init) => {
      if (url.pathname.endsWith("/artifacts")) {
        return { artifacts: [{ id: "a", kind: "debug-bundle", sizeBytes: 1, sha256: "x", status: "committed", downloadUrl: "http://sim/b.zip" }] };
      }
      if (init?.method === "POST") return { ok: true };
      return { tasks: [failed("t1", "boom", "A")] };
    });
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    renderView(<FailureAnalysisPage />, "/tasks/failures");
    await userEvent.click(await screen.findByRole("button", { name: "下载 t1 的 debug-bundle" }));
    await vi.waitFor(() => expect(open).toHaveBeenCalledWith("http://sim/b.zip", "_blank", "noopener,noreferrer"));

    await userEvent.click(screen.getByRole("button", { name: "重派 t1" }));
    await vi.waitFor(() => expect(addToast).toHaveBeenCalledWith(expect.objectContaining({ title: "已重派" })));
    expect(server.requested("/buyer/cluster/tasks/t1/retry")).toHaveLength(1);
    expect(server.requested("/buyer/cluster/tasks")).toHaveLength(1);
  });

  it("shows the empty state when nothing failed", async () => {
    stubClusterServer(() => ({ tasks: [] }));
    renderView(<FailureAnalysisPage />, "/tasks/failures");
    expect(await screen.findByText("过去 24 小时无失败")).toBeInTheDocument();
    expect(screen.queryByRole("table")).not.toBeInTheDocument();
  });

  it("keeps the empty state beside the error when a refresh fails after an empty list", async () => {
    let fail = false;
    stubClusterServer(() => (fail ? new Response("{}", { status: 500 }) : { tasks: [] }));
    const { client } = renderView(<FailureAnalysisPage />, "/tasks/failures");
    expect(await screen.findByText("过去 24 小时无失败")).toBeInTheDocument();

    fail = true;
    await act(() => client.refetchQueries());
    expect(await screen.findByRole("button", { name: /重试/ })).toBeInTheDocument();
    expect(screen.getByText("过去 24 小时无失败")).toBeInTheDocument();
  });
});
