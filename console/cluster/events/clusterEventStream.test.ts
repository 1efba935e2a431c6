import { describe, expect, it, vi } from "vitest";
import { onReachability, type ReachabilitySignal } from "../../frame/api/reachability";
import type { ClusterEvent } from "./clusterEvents";
import { openClusterEventStream } from "./clusterEventStream";

/** Stands in for the browser's event source: records the address and lets a test emit events. */
class FakeSource {
  static opened: FakeSource[] = [];
  readonly listeners = new Map<string, ((message: MessageEvent<string>) => void)[]>();
  onerror: (() => void) | null = null;
  onopen: (() => void) | null = null;
  closed = false;
  readyState = 0;
  constructor(readonly url: string) {
    FakeSource.opened.push(this);
  }
  addEventListener(name: string, listener: (message: MessageEvent<string>) => void) {
    this.listeners.set(name, [...(this.listeners.get(name) ?? []), listener]);
  }
  emit(name: string, data: string) {
    for (const listener of this.listeners.get(name) ?? []) listener({ data } as MessageEvent<string>);
  }
  close() {
    this.closed = true;
  }
}

function open(getTicket: () => Promise<string | null | undefined>, handler = vi.fn<(e: ClusterEvent) => void>()) {
  FakeSource.opened = [];
  let current = handler;
  const close = openClusterEventStream({
    baseUrl: "http://127.0.0.1:4200/api/v1/",
    getTicket,
    currentHandler: () => current,
    createSource: (url) => new FakeSource(url) as unknown as EventSource,
    reconnectDelayMs: 0,
  });
  return { close, setHandler: (h: typeof handler) => (current = h), handler };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("openClusterEventStream", () => {
  it("opens against the events path with a ticket, never a token", async () => {
    open(() => Promise.resolve("a+b/c"));
    await flush();
    expect(FakeSource.opened.map((s) => s.url)).toEqual(["http://127.0.0.1:4200/api/v1/buyer/cluster/events?ticket=a%2Bb%2Fc"]);
    expect([...FakeSource.opened[0]!.listeners.keys()]).toEqual([
      "task.dispatched",
      "task.completed",
      "task.failed",
      "chain.progressed",
      "autoscaler.tick",
      "node.score-refreshed",
      "batch.progressed",
    ]);
  });

  it.each([
    ["signed out", () => Promise.resolve(null)],
    ["ticket request failed", () => Promise.reject(new Error("refresh failed"))],
  ])("makes no connection when %s", async (_, getTicket) => {
    open(getTicket);
    await flush();
    expect(FakeSource.opened).toHaveLength(0);
  });

  it("makes no connection when closed before the ticket arrives, and closes an open one", async () => {
    let release: (token: string) => void = () => {};
    const { close } = open(() => new Promise((resolve) => (release = resolve)));
    close();
    release("late-token");
    await flush();
    expect(FakeSource.opened).toHaveLength(0);

    const second = open(() => Promise.resolve("t"));
    await flush();
    second.close();
    expect(FakeSource.opened[0]!.closed).toBe(true);
  });

  it("delivers parsed events and drops heartbeats and malformed data", async () => {
    const { handler } = open(() => Promise.resolve("t"));
    await flush();
    const source = FakeSource.opened[0]!;
    source.emit("task.failed", '{"keepalive":true}');
    source.emit("task.failed", "ping");
    source.emit("task.failed", '{"taskId":"t-1","keepalive":false}');
    source.emit("message", '{"taskId":"unnamed"}');
    expect(handler.mock.calls).toEqual([[{ type: "task.failed", data: { taskId: "t-1", keepalive: false } }]]);
  });

  it("hands each event to the newest handler without reconnecting", async () => {
    const { setHandler, handler } = open(() => Promise.resolve("t"));
    await flush();
    const next = vi.fn();
    FakeSource.opened[0]!.emit("task.dispatched", "{}");
    setHandler(next);
    FakeSource.opened[0]!.emit("task.completed", "{}");
    expect(handler).toHaveBeenCalledTimes(1);
    expect(next).toHaveBeenCalledWith({ type: "task.completed", data: {} });
    expect(FakeSource.opened).toHaveLength(1);
  });

  // A ticket opens the stream once: the event source's own retry with the same address
  // would be refused, so a dropped stream comes back with a new ticket.
  it("opens a dropped stream again with a new ticket, and stops when none is given", async () => {
    const tickets = ["t1", "t2", null];
    const getTicket = vi.fn(() => Promise.resolve(tickets.shift()));
    open(getTicket);
    await flush();
    FakeSource.opened[0]!.onerror?.();
    expect(FakeSource.opened[0]!.closed).toBe(true);
    await flush();
    await flush();
    expect(FakeSource.opened.map((s) => s.url.split("?")[1])).toEqual(["ticket=t1", "ticket=t2"]);
    FakeSource.opened[1]!.onerror?.();
    await flush();
    await flush();
    expect(getTicket).toHaveBeenCalledTimes(3);
    expect(FakeSource.opened).toHaveLength(2);
  });

  it("does not come back once closed", async () => {
    const getTicket = vi.fn(() => Promise.resolve("t"));
    const { close } = open(getTicket);
    await flush();
    close();
    FakeSource.opened[0]!.onerror?.();
    await flush();
    expect(getTicket).toHaveBeenCalledTimes(1);
  });

  it("tells the frame when its stream is up, down while it comes back, and ended", async () => {
    const heard: ReachabilitySignal[] = [];
    const stop = onReachability((signal: ReachabilitySignal) => heard.push(signal));
    const tickets: (string | Error)[] = ["t1", new Error("unreachable"), "t2"];
    const { close } = open(() => {
      const next = tickets.shift();
      return next instanceof Error ? Promise.reject(next) : Promise.resolve(next);
    });
    await flush();
    FakeSource.opened[0]!.onopen?.();
    FakeSource.opened[0]!.onerror?.();
    // The ticket request fails on the way: asked for again, not given up.
    for (let i = 0; i < 4; i += 1) await flush();
    expect(FakeSource.opened.map((s) => s.url.split("?")[1])).toEqual(["ticket=t1", "ticket=t2"]);
    FakeSource.opened[1]!.onopen?.();
    close();
    stop();
    // Subscriptions of earlier cases may still be speaking; this one ended last.
    const ours = heard.at(-1);
    const kinds = heard.filter((signal) => "stream" in signal && ours && "stream" in ours && signal.stream === ours.stream);
    expect(kinds.map((signal) => signal.kind)).toEqual(["stream-open", "stream-down", "stream-down", "stream-open", "stream-closed"]);
  });
});
