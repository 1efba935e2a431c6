import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { renderPlatformPage, stubServer } from "../testing/renderPlatformPage";
import NotificationsPage from "./NotificationsPage";
import type { NotificationRecord } from "./types";

const toasts = vi.hoisted(() => ({ success: vi.fn() }));
vi.mock("../../frame/ui/toast", () => ({ toastSuccess: toasts.success, toastError: vi.fn(), toastInfo: vi.fn() }));

const at = "2026-03-01T10:00:00Z";
let store: NotificationRecord[];

/** A tiny notification server: the list honours `unread`, the changes alter the store. */
function serve() {
  const calls: string[] = [];
  const server = stubServer((url, init) => {
    const method = init?.method ?? "GET";
    calls.push(`${method} ${url.pathname.replace("/api/v1", "")}${url.search}`);
    if (url.pathname.endsWith("/unread-count")) return { count: store.filter((n) => !n.isRead).length };
    if (method === "POST" && url.pathname.endsWith("/read-all")) store = store.map((n) => ({ ...n, isRead: true }));
    else if (method === "PATCH") {
      const id = url.pathname.split("/").at(-2);
      store = store.map((n) => (n.id === id ? { ...n, isRead: true } : n));
    } else if (method === "DELETE") store = store.filter((n) => !url.pathname.endsWith(`/${n.id}`));
    else if (method === "GET") {
      const unread = url.searchParams.get("unread") === "true";
      return { data: store.filter((n) => !unread || !n.isRead), total: store.length };
    }
    return new Response(null, { status: 204 });
  });
  return { ...server, calls };
}

const card = (id: string) => document.querySelector<HTMLElement>(`[data-notification-id="${id}"]`);

// Whole pages on a shared two-core machine can take longer than the default 5 s.
describe("NotificationsPage", { timeout: 20_000 }, () => {
  beforeEach(() => {
    toasts.success.mockClear();
    store = [
      { id: "n1", type: "vm_event", title: "VM 已创建", body: "vm-7 已就绪", isRead: false, createdAt: at },
      { id: "n2", type: "brand_new_kind", title: "新类型", body: "b", isRead: false, createdAt: at },
      { id: "n3", title: "无类型", body: "c", isRead: true, createdAt: at },
    ];
  });

  it("shows the server's order, reads unknown and missing types as 系统, and asks for at most 100", async () => {
    const server = serve();
    renderPlatformPage(<NotificationsPage />);
    await screen.findByText("VM 已创建");
    const titles = [...document.querySelectorAll("[data-notification-id] h2")].map((h) => h.textContent);
    expect(titles).toEqual(["VM 已创建", "新类型", "无类型"]);
    expect(within(card("n1")!).getByText("VM 事件")).toBeInTheDocument();
    expect(within(card("n2")!).getByText("系统")).toBeInTheDocument();
    expect(within(card("n3")!).getByText("系统")).toBeInTheDocument();
    // A read notification offers no "标记已读".
    expect(within(card("n3")!).queryByRole("button", { name: "标记已读" })).toBeNull();
    expect(server.calls).toContain("GET /notifications?limit=100");
    expect(await screen.findByLabelText("2 条未读")).toHaveTextContent("2");
  });

  it("sends unread=true only while the toggle is on", async () => {
    const server = serve();
    renderPlatformPage(<NotificationsPage />);
    await screen.findByText("VM 已创建");
    const toggle = screen.getByRole("button", { name: "仅未读" });
    await userEvent.click(toggle);
    await waitFor(() => expect(card("n3")).toBeNull());
    expect(server.calls).toContain("GET /notifications?unread=true&limit=100");
    await userEvent.click(toggle);
    await screen.findByText("无类型");
    expect(server.calls.filter((c) => c.includes("unread=false"))).toEqual([]);
  });

  it("marks one read, refreshing list and count; the last one hides the count and 全部已读", async () => {
    store = store.slice(0, 1);
    const server = serve();
    renderPlatformPage(<NotificationsPage />);
    await screen.findByLabelText("1 条未读");
    await userEvent.click(within(card("n1")!).getByRole("button", { name: "标记已读" }));
    await waitFor(() => expect(card("n1")).toHaveAttribute("data-unread", "false"));
    expect(server.calls).toContain("PATCH /notifications/n1/read");
    await waitFor(() => expect(screen.queryByLabelText(/条未读/)).toBeNull());
    expect(screen.queryByRole("button", { name: "全部已读" })).toBeNull();
  });

  it.each([
    ["标记已读", "PATCH /notifications/n1/read"],
    ["删除", "DELETE /notifications/n1"],
  ])("fetches the list once after %s, though the count moves with it", async (button, request) => {
    const server = serve();
    renderPlatformPage(<NotificationsPage />);
    await screen.findByLabelText("2 条未读");
    const lists = () => server.calls.filter((c) => c.startsWith("GET /notifications?")).length;
    const before = lists();
    await userEvent.click(within(card("n1")!).getByRole("button", { name: button }));
    await screen.findByLabelText("1 条未读");
    expect(server.calls).toContain(request);
    // Give a second, needless fetch the time to show up.
    await new Promise((resolve) => setTimeout(resolve, 300));
    expect(lists()).toBe(before + 1);
  });

  it("draws a full list to its last card, and shows a change at once and whole", async () => {
    store = Array.from({ length: 100 }, (_, i) => ({ id: `m${i}`, type: "vm_event", title: `通知 ${i}`, body: "b", isRead: false, createdAt: at }));
    serve();
    renderPlatformPage(<NotificationsPage />);
    expect(await screen.findByText("通知 99")).toBeInTheDocument();
    await waitFor(() => expect(screen.getByLabelText("通知列表")).not.toHaveAttribute("aria-busy"));
    await userEvent.click(within(card("m50")!).getByRole("button", { name: "标记已读" }));
    await waitFor(() => expect(card("m50")).toHaveAttribute("data-unread", "false"));
    expect(document.querySelectorAll("[data-notification-id]")).toHaveLength(100);
  });

  it("marks all read with its toast, and deletes without asking", async () => {
    const server = serve();
    renderPlatformPage(<NotificationsPage />);
    await screen.findByLabelText("2 条未读");
    await userEvent.click(screen.getByRole("button", { name: "全部已读" }));
    await waitFor(() => expect(screen.queryByRole("button", { name: "全部已读" })).toBeNull());
    expect(toasts.success).toHaveBeenCalledWith("全部已标记为已读");
    expect(server.calls).toContain("POST /notifications/read-all");

    await userEvent.click(within(card("n2")!).getByRole("button", { name: "删除" }));
    await waitFor(() => expect(card("n2")).toBeNull());
    expect(server.calls).toContain("DELETE /notifications/n2");
  });

  it("刷新 refetches the list but not the unread count", async () => {
    const server = serve();
    renderPlatformPage(<NotificationsPage />);
    await screen.findByLabelText("2 条未读");
    const count = () => server.calls.filter((c) => c.includes("unread-count")).length;
    const lists = () => server.calls.filter((c) => c.startsWith("GET /notifications?")).length;
    const [countsBefore, listsBefore] = [count(), lists()];
    await userEvent.click(screen.getByRole("button", { name: "刷新" }));
    await waitFor(() => expect(lists()).toBe(listsBefore + 1));
    expect(count()).toBe(countsBefore);
  });

  it("brings in new notifications when the unread count moves by itself", async () => {
    serve();
    const { client } = renderPlatformPage(<NotificationsPage />);
    await screen.findByLabelText("2 条未读");
    store = [{ id: "n9", type: "vm_event", title: "VM 已终止", body: "vm-9", isRead: false, createdAt: at }, ...store];
    // What the 30-second timer does.
    await client.refetchQueries({ queryKey: ["notifications-unread-count"] });
    expect(await screen.findByText("VM 已终止")).toBeInTheDocument();
  });

  it("says so when the list cannot be read, and takes a failed count as none unread", async () => {
    stubServer(() => new Response(JSON.stringify({ message: "通知服务不可用" }), { status: 503 }));
    renderPlatformPage(<NotificationsPage />);
    expect(await screen.findByText("通知服务不可用")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "重试" })).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "全部已读" })).toBeNull();
  });
});
