import { screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { addToast } from "@heroui/react";
import { describe, expect, it, vi } from "vitest";
import type { DispatchDecision, TaskArtifact, TaskRecord } from "../api/types";
import { renderView, stubClusterServer } from "../testing/renderView";
import { DecisionDrawer } from "./DecisionDrawer";
import { TaskDetailDrawer } from "./TaskDetailDrawer";

vi.mock("@heroui/react", async (original) => ({ ...(await original<object>()), addToast: vi.fn() }));

const noActions = { retry: vi.fn(), cancel: vi.fn(), explain: vi.fn() };
const running: TaskRecord = {
  id: "task-run-1",
  type: "keyword-search",
  status: "running",
  createdAt: "2026-03-01T09:59:00Z",
  assignedAt: "2026-03-01T10:00:00Z",
  claimedAt: "2026-03-01T10:00:02.500Z",
  leaseExpiresAt: "2026-03-01T10:05:00Z",
  attempt: 1,
};

function openDetail(task: TaskRecord | undefined, id = task?.id ?? "missing") {
  return renderView(<TaskDetailDrawer taskId={id} task={task} actions={noActions} onClose={() => {}} />, "/tasks/live");
}

describe("TaskDetailDrawer", () => {
  it("says the task was not found and asks nothing of the server", () => {
    const server = stubClusterServer(() => ({}));
    openDetail(undefined, "gone-1");
    expect(screen.getByText("未找到任务")).toBeInTheDocument();
    expect(screen.getByText("gone-1")).toBeInTheDocument();
    expect(server.urls).toHaveLength(0);
  });

  it("shows a claimed, not yet started task as in progress with its lease", () => {
    stubClusterServer(() => ({}));
    openDetail(running);
    const steps = screen.getAllByRole("listitem").filter((li) => li.hasAttribute("data-state"));
    expect(steps.map((s) => s.getAttribute("data-state"))).toEqual(["done", "done", "current", "todo"]);
    expect(within(steps[2]!).getByText("进行中…")).toBeInTheDocument();
    expect(within(steps[1]!).getByText("+2.5s")).toBeInTheDocument();
    expect(screen.getByText(/Lease 到期/)).toBeInTheDocument();
    expect(screen.getByText("总时长 —")).toBeInTheDocument();
    expect(screen.getByText("第 2 次")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: /取消/ })).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: /^重派$/ })).not.toBeInTheDocument();
    expect(screen.queryByRole("tab", { name: "失败诊断" })).not.toBeInTheDocument();
  });

  it("offers failure diagnosis for a failed task with a reason", async () => {
    stubClusterServer(() => ({}));
    openDetail({ ...running, status: "failed", failureReason: "captcha challenge detected on product page" });
    await userEvent.click(screen.getByRole("tab", { name: "失败诊断" }));
    expect(screen.getByText("验证码拦截")).toBeInTheDocument();
    expect(screen.getByText("建议: 更换出口代理")).toBeInTheDocument();
    expect(screen.getByText(/系统会自动选择最优节点重新派发/)).toBeInTheDocument();
  });

  it("a task with unknown type and status words still shows its detail", async () => {
    stubClusterServer(() => ({ artifacts: [] }));
    openDetail({ ...running, type: "constructor", status: "toString" });
    expect(screen.getAllByText(/constructor/).length).toBeGreaterThan(0);
    expect(screen.getAllByText("toString").length).toBeGreaterThan(0);
    expect(screen.getByRole("tab", { name: "产物" })).toBeInTheDocument();
  });

  it("lists artifacts: a chip while uploading, and a toast when no download address was issued", async () => {
    const artifacts: TaskArtifact[] = [
      { id: "a1", kind: "screenshot", sizeBytes: 1_536, sha256: "0123456789abcdef", status: "committed", stepKey: "failure" },
      { id: "a2", kind: "debug-bundle", sizeBytes: 10, sha256: "fedcba9876543210", status: "uploading" },
    ];
    const server = stubClusterServer(() => ({ artifacts }));
    openDetail(running);
    await userEvent.click(screen.getByRole("tab", { name: "产物" }));
    expect(await screen.findByText("uploading")).toBeInTheDocument();
    expect(screen.getByText(/1\.5 KB · sha256:0123456789ab…/)).toBeInTheDocument();
    expect(server.requested("/buyer/cluster/tasks/task-run-1/artifacts")).toHaveLength(1);
    await userEvent.click(screen.getByRole("button", { name: /下载/ }));
    // Toasts are shown once the toast code has arrived.
    await vi.waitFor(() => expect(addToast).toHaveBeenCalledWith(expect.objectContaining({ title: "下载 URL 未颁发" })));
  });

  it.each([
    ["javascript:alert(document.cookie)", null],
    ["data:text/html,<script>alert(1)</script>", null],
    ["https://files.example/shot.png?sig=1", "https://files.example/shot.png?sig=1"],
  ])("opens the server's address %s only when it is http(s)", async (address, opened) => {
    const artifacts: TaskArtifact[] = [{ id: "a1", kind: "screenshot", sizeBytes: 1, sha256: "0123456789abcdef", status: "committed", downloadUrl: address }];
    stubClusterServer(() => ({ artifacts }));
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    openDetail({ ...running, targetUrl: address });

    const target = screen.getByText(address);
    expect(target.closest("a")?.getAttribute("href") ?? null).toBe(opened);

    await userEvent.click(screen.getByRole("tab", { name: "产物" }));
    await userEvent.click(await screen.findByRole("button", { name: /下载/ }));
    if (opened) expect(open).toHaveBeenCalledWith(opened, "_blank", "noopener,noreferrer");
    else {
      expect(open).not.toHaveBeenCalled();
      await vi.waitFor(() => expect(addToast).toHaveBeenCalledWith(expect.objectContaining({ title: "下载 URL 不是 http(s) 地址,未打开" })));
    }
  });
});

const decision = (id: string, fields: Partial<DispatchDecision> = {}): DispatchDecision => ({
  id,
  pickedNodeId: "node-aaaaaaaaaaaaaaaa",
  pickReason: "top-score",
  decidedAt: "2026-03-01T10:00:00Z",
  candidates: [
    { node_id: "node-aaaaaaaaaaaaaaaa", score: 0.8123, picked: true, factors: { load: 0.5, success: 0.9, latency: 0.3, risk: 0.1, affinity: 0.15 } },
    { node_id: "node-bbbbbbbb", score: 0.5, picked: false, factors: { load: 0.2, success: 0.7, latency: 0.4, risk: 0.2, affinity: 0 } },
  ],
  weightsSnapshot: { load: 0.4, success: 0.4, latency: 0.1, risk: 0.1, affinity_bonus: 0.15 },
  ...fields,
});

describe("DecisionDrawer", () => {
  it("shows a rejection in red without a chosen node, and counts the history", async () => {
    const server = stubClusterServer(() => ({
      decisions: [
        decision("d3", { pickedNodeId: undefined, pickReason: "rejected:no-cluster-nodes", candidates: [] }),
        decision("d2"),
        decision("d1", { pickReason: "affinity" }),
      ],
    }));
    renderView(<DecisionDrawer buyerTaskId="bt/1" onClose={() => {}} />, "/tasks/live");
    expect(await screen.findByText("(未选中)")).toBeInTheDocument();
    expect(screen.getByText("rejected:no-cluster-nodes")).toBeInTheDocument();
    expect(screen.getByText("候选节点(共 0)")).toBeInTheDocument();
    expect(screen.getByText("历史决策(3 次重派)")).toBeInTheDocument();
    expect(screen.getAllByText(/→ node-aaaaaaaaaaaaaaaa · /)).toHaveLength(2);
    expect(server.requested("/buyer/cluster/tasks/bt%2F1/decision")).toHaveLength(1);
  });

  it("formats candidates and leaves out history for a single decision", async () => {
    stubClusterServer(() => ({ decisions: [decision("d1")] }));
    renderView(<DecisionDrawer buyerTaskId="bt-1" onClose={() => {}} />, "/tasks/live");
    const picked = (await screen.findByText("0.812")).closest("tr")!;
    expect(picked).toHaveAttribute("data-picked", "true");
    expect(within(picked).getByText("node-aaaaaaa")).toBeInTheDocument();
    expect(within(picked).getByText("+0.15")).toBeInTheDocument();
    expect(within(screen.getByText("0.500").closest("tr")!).getByText("-")).toBeInTheDocument();
    expect(screen.getByText("load 0.4 · succ 0.4 · lat 0.1 · risk 0.1 · affinity_bonus 0.15")).toBeInTheDocument();
    expect(screen.queryByText(/历史决策/)).not.toBeInTheDocument();
  });

  it("a candidate whose numbers cannot be read costs only its own row", async () => {
    const odd = { node_id: "node-odd", score: "high", picked: false, factors: null };
    stubClusterServer(() => ({ decisions: [decision("d1", { candidates: [...decision("d0").candidates, odd as never] })] }));
    renderView(<DecisionDrawer buyerTaskId="bt-1" onClose={() => {}} />, "/tasks/live");
    expect(await screen.findByText("0.812")).toBeInTheDocument();
    expect(screen.getByText("0.500")).toBeInTheDocument();
    expect(screen.getByText("该记录格式有误,无法显示")).toBeInTheDocument();
    expect(screen.getByText("候选节点(共 3)")).toBeInTheDocument();
  });

  it("says so when no decision was recorded, and offers a retry when the request fails", async () => {
    stubClusterServer(() => ({ decisions: [] }));
    const first = renderView(<DecisionDrawer buyerTaskId="bt-1" onClose={() => {}} />, "/tasks/live");
    expect(await screen.findByText(/无决策记录/)).toBeInTheDocument();
    first.unmount();

    let fail = true;
    stubClusterServer(() => (fail ? new Response("{}", { status: 500 }) : { decisions: [decision("d1")] }));
    renderView(<DecisionDrawer buyerTaskId="bt-1" onClose={() => {}} />, "/tasks/live");
    expect(await screen.findByText("HTTP 500 on /buyer/cluster/tasks/bt-1/decision")).toBeInTheDocument();
    fail = false;
    await userEvent.click(screen.getByRole("button", { name: "重试" }));
    expect(await screen.findByText("0.812")).toBeInTheDocument();
  });
});
