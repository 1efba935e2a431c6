import { describe, expect, it, vi } from "vitest";
import { onReachability, type ReachabilitySignal } from "../../frame/api/reachability";
import type { ClusterEvent } from "./clusterEvents";
import { openClusterEventStream } from "./clusterEventStream";

/** Stands in for the browser's event source: records the address and lets a test emit events. */
class FakeSource {
  static opened: FakeSource[] = [];
  readonly listeners = new Map<string, ((message: MessageEvent<string>) => void)[]>();
  onerror: (() => void) | null = null;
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

function open(getToken: () => Promise<string | null | undefined>, handler = vi.fn<(e: ClusterEvent) => void>()) {
  FakeSource.opened = [];
  let current = handler;
  const close = openClusterEventStream({
    baseUrl: "http://127.0.0.1:4200/api/v1/",
    getToken,
    currentHandler: () => current,
    createSource: (url) => new FakeSource(url) as unknown as EventSource,
  });
  return { close, setHandler: (h: typeof handler) => (current = h), handler };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("openClusterEventStream", () => {
  it("opens against the events path with the token percent-encoded", async () => {
    open(() => Promise.resolve("a+b/c=="));
    await flush();
    expect(FakeSource.opened.map((s) => s.url)).toEqual([
      "http://127.0.0.1:4200/api/v1/buyer/cluster/events?access_token=a%2Bb%2Fc%3D%3D",
    ]);
    // Besides the open and error states the frame's connection state listens to.
    const named = [...FakeSource.opened[0]!.listeners.keys()].filter((name) => name !== "open" && name !== "error");
    expect(named).toEqual([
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
    ["token request failed", () => Promise.reject(new Error("refresh failed"))],
  ])("makes no connection when %s", async (_, getToken) => {
    open(getToken);
    await flush();
    expect(FakeSource.opened).toHaveLength(0);
  });

  it("makes no connection when closed before the token arrives, and closes an open one", async () => {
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

  it("tells the frame when the stream is up, retrying, refused for good or closed", async () => {
    const heard: string[] = [];
    const stop = onReachability((signal: ReachabilitySignal) => heard.push(signal.kind));
    const { close } = open(() => Promise.resolve("t"));
    await flush();
    const source = FakeSource.opened[0]!;
    source.emit("open", "");
    source.emit("error", ""); // still connecting: the browser retries
    source.readyState = 2;
    source.emit("error", ""); // closed: the server refused it
    close();
    stop();
    expect(heard).toEqual(["stream-open", "stream-down", "stream-closed", "stream-closed"]);
  });
});
