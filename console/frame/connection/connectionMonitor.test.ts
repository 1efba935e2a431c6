import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { ReachabilitySignal } from "../api/reachability";
import { createConnectionMonitor, type ConnectionMonitor } from "./connectionMonitor";
import { connectionLostText } from "./connectionTexts";

let probes: number[];
let probeAnswers: boolean;
let restored: number;
let monitor: ConnectionMonitor;

const signal = (kind: ReachabilitySignal["kind"], stream = 1): ReachabilitySignal =>
  kind === "answered" || kind === "unreachable" ? { kind, at: Date.now() } : { kind, at: Date.now(), stream };

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2026, 11, 14, 9, 5, 7));
  probes = [];
  probeAnswers = false;
  restored = 0;
  monitor = createConnectionMonitor({
    // A probe reports its own outcome, as the request helpers do.
    probe: async () => {
      probes.push(Date.now());
      monitor.hear(signal(probeAnswers ? "answered" : "unreachable"));
    },
    onRestored: () => restored++,
  });
});
afterEach(() => {
  monitor.dispose();
  vi.useRealTimers();
});

const secondsBetweenProbes = () => probes.slice(1).map((at, i) => (at - probes[i]!) / 1000);

describe("connection monitor", () => {
  test("a request that cannot reach the server loses the connection; retries wait 1 s doubling to 30 s", async () => {
    monitor.hear(signal("answered"));
    const answeredAt = Date.now();
    await vi.advanceTimersByTimeAsync(5_000);
    monitor.hear(signal("unreachable"));
    expect(monitor.state()).toMatchObject({ status: "lost", lastAnsweredAt: answeredAt });

    await vi.advanceTimersByTimeAsync(1_000 + 2_000 + 4_000 + 8_000 + 16_000 + 30_000 + 30_000);
    expect(secondsBetweenProbes()).toEqual([2, 4, 8, 16, 30, 30]);
    expect(restored).toBe(0);
  });

  test("the first answer restores it once, says so for 3 s, and the pauses start again from 1 s", async () => {
    monitor.hear(signal("unreachable"));
    await vi.advanceTimersByTimeAsync(1_000 + 2_000 + 4_000);
    expect(probes).toHaveLength(3);
    probeAnswers = true;
    await vi.advanceTimersByTimeAsync(8_000);
    expect(monitor.state().status).toBe("restored");
    expect(restored).toBe(1);
    monitor.hear(signal("answered"));
    expect(restored).toBe(1);
    await vi.advanceTimersByTimeAsync(3_000);
    expect(monitor.state().status).toBe("online");

    probes = [];
    probeAnswers = false;
    monitor.hear(signal("unreachable"));
    await vi.advanceTimersByTimeAsync(1_000);
    expect(probes).toHaveLength(1);
  });

  test("a page's own request that answers also ends the outage", async () => {
    monitor.hear(signal("unreachable"));
    monitor.hear(signal("answered"));
    expect(monitor.state().status).toBe("restored");
    await vi.advanceTimersByTimeAsync(60_000);
    expect(probes).toEqual([]);
  });

  test("an event stream counts as lost only after 10 s down; reopening or closing it in time is no outage", async () => {
    monitor.hear(signal("stream-down", 1));
    await vi.advanceTimersByTimeAsync(9_900);
    monitor.hear(signal("stream-open", 1));
    monitor.hear(signal("stream-down", 2));
    await vi.advanceTimersByTimeAsync(5_000);
    monitor.hear(signal("stream-closed", 2));
    await vi.advanceTimersByTimeAsync(20_000);
    expect(monitor.state().status).toBe("online");

    monitor.hear(signal("stream-down", 3));
    // The browser's own retries report "down" again; the 10 s run from the first.
    await vi.advanceTimersByTimeAsync(6_000);
    monitor.hear(signal("stream-down", 3));
    await vi.advanceTimersByTimeAsync(4_000);
    expect(monitor.state().status).toBe("lost");
  });

  test("retry now asks at once", async () => {
    monitor.hear(signal("unreachable"));
    await vi.advanceTimersByTimeAsync(1_000 + 2_000 + 4_000);
    probeAnswers = true;
    monitor.retryNow();
    await vi.advanceTimersByTimeAsync(0);
    expect(probes).toHaveLength(4);
    expect(monitor.state().status).toBe("restored");
  });
});

test("the bar's line gives the time of the last answer", () => {
  expect(connectionLostText(new Date(2026, 11, 14, 9, 5, 7).getTime())).toBe("与控制面失去连接 · 数据更新于 09:05:07 · 正在重连…");
  expect(connectionLostText(undefined)).toBe("与控制面失去连接 · 正在重连…");
});
