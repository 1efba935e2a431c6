import { act, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { TaskRecord } from "../api/types";
import type { ClusterEvent } from "../events/clusterEvents";
import { renderView, stubClusterServer } from "../testing/renderView";
import LiveQueuePage from "./LiveQueuePage";

const stream = vi.hoisted(() => ({ handler: (_event: ClusterEvent) => {} }));
vi.mock("../events/useClusterEventStream", () => ({
  useClusterEventStream: (handler: (event: ClusterEvent) => void) => {
    stream.handler = handler;
  },
}));

const now = new Date().toISOString();
const TASKS: TaskRecord[] = [
  { id: "task-failed-0001", type: "keyword-search", status: "failed", createdAt: now, failureReason: "no-cluster-nodes", attempt: 2, marketplace: "jp" },
  { id: "task-dispatched-0002", type: "price-watch", status: "dispatched", createdAt: now, buyerTaskId: "bt-2", marketplace: "ZZ" },
  { id: "task-completed-0003", type: "review-scan", status: "completed", createdAt: now, durationMs: 125_000 },
  { id: "task-cancelled-0004", type: "review-scan", status: "cancelled", createdAt: now },
];

function serve(tasks = TASKS) {
  return stubClusterServer((url) => {
    const status = url.searchParams.get("status");
    return { tasks: status ? tasks.filter((t) => status.split(",").includes(t.status)) : tasks };
  });
}

const row = (id: string) => document.querySelector<HTMLElement>(`[data-task-id="${id}"]`)!;

describe("LiveQueuePage", () => {
  beforeEach(() => {
    stream.handler = () => {};
  });

  it("a task named in the address shows loading until the first list arrives, then the task or 未找到任务", async () => {
    let release!: () => void;
    const firstList = new Promise<void>((resolve) => (release = resolve));
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => {
        await firstList;
        return new Response(JSON.stringify({ tasks: TASKS }), { status: 200, headers: { "Content-Type": "application/json" } });
      }),
    );
    renderView(<LiveQueuePage />, "/tasks/live?id=task-completed-0003");
    expect(await screen.findByText("加载任务中…")).toBeInTheDocument();
    expect(screen.queryByText("未找到任务")).toBeNull();

    await act(async () => release());
    expect(await screen.findByRole("tab", { name: "概览" })).toBeInTheDocument();
    expect(screen.queryByText("加载任务中…")).toBeNull();
  });

  it("says 未找到任务 for an id the loaded list does not hold", async () => {
    serve();
    renderView(<LiveQueuePage />, "/tasks/live?id=task-gone");
    expect(await screen.findByText("未找到任务")).toBeInTheDocument();
  });

  it("starts on the filter named in the address and asks the server for it", async () => {
    const server = serve();
    renderView(<LiveQueuePage />, "/tasks/live?status=failed");
    await screen.findByText("task-fai");
    expect(screen.getByRole("button", { name: /失败/, pressed: true })).toBeInTheDocument();
    const listUrls = server.requested("/buyer/cluster/tasks").map((u) => u.search);
    expect(listUrls).toContain("?status=failed&limit=200");
    expect(listUrls).toContain("?limit=500");
    // Counts come from the unfiltered list: cancelled counts only under all.
    const badge = (name: RegExp) => within(screen.getByRole("button", { name })).getByText(/^\d+$/).textContent;
    expect([badge(/全部/), badge(/运行中/), badge(/完成/), badge(/失败/), badge(/待派/)]).toEqual(["4", "1", "1", "1", "0"]);
  });

  it("requests running and dispatched together under 运行中", async () => {
    const server = serve();
    renderView(<LiveQueuePage />, "/tasks/live");
    await screen.findByText("task-dis");
    await userEvent.click(screen.getByRole("button", { name: /运行中/ }));
    await waitFor(() =>
      expect(server.requested("/buyer/cluster/tasks").map((u) => u.searchParams.get("status"))).toContain("running,dispatched"),
    );
  });

  it("shows each row's actions, attempt, flag, failure text and duration", async () => {
    serve();
    renderView(<LiveQueuePage />, "/tasks/live");
    await screen.findByText("task-fai");
    const actionsOf = (id: string) =>
      within(row(id))
        .queryAllByRole("button")
        .map((b) => b.getAttribute("aria-label"))
        .filter((label) => label && !label.includes(" 复制"));
    expect(actionsOf("task-failed-0001")).toEqual(["为什么这个节点?", "重派"]);
    expect(actionsOf("task-dispatched-0002")).toEqual(["为什么这个节点?", "取消"]);
    expect(actionsOf("task-completed-0003")).toEqual(["为什么这个节点?"]);

    const failed = within(row("task-failed-0001"));
    expect(failed.getByTitle("第 3 次执行")).toHaveTextContent("↻2");
    expect(failed.getByText("🇯🇵")).toHaveAttribute("title", "市场 jp");
    expect(failed.getByText("无在线集群节点")).toBeInTheDocument();
    expect(within(row("task-dispatched-0002")).getByText("🏷")).toBeInTheDocument();
    expect(within(row("task-completed-0003")).getByText("2m5s")).toBeInTheDocument();
    expect(screen.getByText("最近 5 分钟 · 4")).toBeInTheDocument();
  });

  it("keeps the focused row, unmoved, with its task when a new list moves the task down", async () => {
    let tasks = TASKS;
    stubClusterServer(() => ({ tasks }));
    const view = renderView(<LiveQueuePage />, "/tasks/live");
    await screen.findByText("task-fai");
    const focused = row("task-completed-0003");
    act(() => focused.focus());
    // Browsers drop the focus from an element that is moved, so the focused row must stay put.
    const removed: Node[] = [];
    const observer = new MutationObserver((records) => records.forEach((record) => removed.push(...record.removedNodes)));
    observer.observe(document.body, { childList: true, subtree: true });

    tasks = [{ id: "task-pending-0005", type: "price-watch", status: "pending", createdAt: now }, ...TASKS];
    act(() => stream.handler({ type: "task.dispatched", data: {} }));
    await screen.findByText("task-pen");
    await waitFor(() => expect(screen.getByText("已同步")).toBeInTheDocument());
    observer.disconnect();
    expect(removed).not.toContain(focused);
    expect(row("task-completed-0003")).toBe(focused);
    expect(document.activeElement).toBe(focused);
    expect(within(row("task-pending-0005")).getAllByRole("button").map((b) => b.getAttribute("aria-label"))).toEqual([
      "task-pen 复制任务 ID",
      "为什么这个节点?",
      "取消",
    ]);
    expect(within(row("task-failed-0001")).getByText("无在线集群节点")).toBeInTheDocument();

    await userEvent.keyboard("{Enter}");
    expect(view.location()).toBe("/tasks/live?id=task-completed-0003");
  });

  it("writes a new list into the rows already drawn, each row showing the task now at its place", async () => {
    let tasks = TASKS;
    stubClusterServer(() => ({ tasks }));
    renderView(<LiveQueuePage />, "/tasks/live");
    await screen.findByText("task-fai");
    const rowChanges: Node[] = [];
    const observer = new MutationObserver((records) =>
      records.forEach((record) => rowChanges.push(...[...record.addedNodes, ...record.removedNodes].filter((node) => node instanceof HTMLElement && node.dataset["taskId"]))),
    );
    observer.observe(document.body, { childList: true, subtree: true });

    tasks = [{ id: "task-pending-0005", type: "price-watch", status: "pending", createdAt: now }, ...TASKS.slice(0, 3)];
    act(() => stream.handler({ type: "task.dispatched", data: {} }));
    await screen.findByText("task-pen");
    observer.disconnect();
    expect(rowChanges).toEqual([]);
    const shown = [...document.querySelectorAll<HTMLElement>("[data-task-id]")].map((el) => [
      el.dataset["taskId"],
      within(el).getByRole("button", { name: /复制任务 ID/ }).textContent,
      within(el).queryByRole("button", { name: "取消" }) !== null,
    ]);
    expect(shown).toEqual([
      ["task-pending-0005", "task-pen", true],
      ["task-failed-0001", "task-fai", false],
      ["task-dispatched-0002", "task-dis", true],
      ["task-completed-0003", "task-com", false],
    ]);
  });

  it("a malformed record costs nothing but its own fields: the other rows and the counts stay", async () => {
    const malformed = { id: 42, type: "constructor", status: "__proto__", createdAt: { at: 1 }, attempt: "2", nodeId: ["n"], marketplace: 7 };
    serve([...TASKS, malformed, null] as unknown as TaskRecord[]);
    renderView(<LiveQueuePage />, "/tasks/live");
    await screen.findByText("task-fai");
    expect(within(row("42")).getByText("constructor")).toBeInTheDocument();
    expect(row("task-completed-0003")).toBeInTheDocument();
    expect(within(screen.getByRole("button", { name: /全部/ })).getByText("5")).toBeInTheDocument();
  });

  it("opens the decision drawer only for tasks filed under a business task", async () => {
    serve();
    const view = renderView(<LiveQueuePage />, "/tasks/live?status=failed");
    await screen.findByText("task-fai");
    await userEvent.click(within(row("task-failed-0001")).getByRole("button", { name: "为什么这个节点?" }));
    expect(view.location()).toBe("/tasks/live?status=failed");

    await userEvent.click(screen.getByRole("button", { name: /全部/ }));
    await screen.findByText("task-dis");
    await userEvent.click(within(row("task-dispatched-0002")).getByRole("button", { name: "为什么这个节点?" }));
    expect(view.location()).toBe("/tasks/live?decision=bt-2");
  });

  it("re-reads both lists on a task event and restarts the counter as the fetch begins", async () => {
    const server = serve();
    renderView(<LiveQueuePage />, "/tasks/live");
    await screen.findByText("task-fai");
    await waitFor(() => expect(screen.getByText("已同步")).toBeInTheDocument());
    const before = server.requested("/buyer/cluster/tasks").length;

    act(() => stream.handler({ type: "autoscaler.tick", data: {} }));
    expect(server.requested("/buyer/cluster/tasks")).toHaveLength(before);

    act(() => stream.handler({ type: "task.failed", data: {} }));
    await waitFor(() => expect(server.requested("/buyer/cluster/tasks").length).toBe(before + 2));
    await waitFor(() => expect(screen.getByText("已同步")).toBeInTheDocument());
    expect(screen.queryByText(/个新事件/)).not.toBeInTheDocument();
  });

  it("shows the error panel when the list cannot be read, and events do not restart the failing list", async () => {
    const server = stubClusterServer(() => new Response(JSON.stringify({ message: "集群暂不可用" }), { status: 503 }));
    renderView(<LiveQueuePage />, "/tasks/live");
    expect(await screen.findByText("集群暂不可用")).toBeInTheDocument();
    expect(screen.getByText("加载失败")).toBeInTheDocument();
    const before = server.requested("/buyer/cluster/tasks").length;
    act(() => stream.handler({ type: "task.completed", data: {} }));
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(server.requested("/buyer/cluster/tasks")).toHaveLength(before);

    await userEvent.click(screen.getByRole("button", { name: "重试" }));
    await waitFor(() => expect(server.requested("/buyer/cluster/tasks").length).toBeGreaterThan(before));
  });
});
