import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createCoalescedRefetch } from "./coalescedRefetch";

/** A run whose completion the test controls. */
function controllableRun() {
  const finishers: (() => void)[] = [];
  const run = vi.fn(() => new Promise<void>((resolve) => finishers.push(resolve)));
  const finishLatest = async () => {
    finishers.shift()?.();
    await vi.advanceTimersByTimeAsync(0);
  };
  return { run, finishLatest };
}

/** A run that finishes at once and notes the (fake) time of each start. */
function timedRun() {
  const starts: number[] = [];
  const run = vi.fn(() => {
    starts.push(Date.now());
    return Promise.resolve();
  });
  return { run, starts };
}

describe("createCoalescedRefetch", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it("starts at once when idle", () => {
    const { run } = controllableRun();
    createCoalescedRefetch(run, { first: 500, widest: 2_000 }).request();
    expect(run).toHaveBeenCalledTimes(1);
  });

  it("folds signals during a run into exactly one follow-up run", async () => {
    const { run, finishLatest } = controllableRun();
    const refetch = createCoalescedRefetch(run, { first: 0, widest: 0 });
    for (let i = 0; i < 40; i += 1) refetch.request();
    expect(run).toHaveBeenCalledTimes(1);
    await finishLatest();
    expect(run).toHaveBeenCalledTimes(2);
    await finishLatest();
    expect(run).toHaveBeenCalledTimes(2);
  });

  it("widens the gap between runs under a steady stream of signals, up to the widest", async () => {
    const { run, starts } = timedRun();
    const began = Date.now();
    const refetch = createCoalescedRefetch(run, { first: 500, widest: 2_000 });
    // 50 signals a second for ten seconds.
    for (let i = 0; i < 500; i += 1) {
      refetch.request();
      await vi.advanceTimersByTimeAsync(20);
    }
    expect(starts.map((at) => at - began)).toEqual([0, 500, 1_500, 3_500, 5_500, 7_500, 9_500]);
  });

  it("runs a lone signal after a quiet spell at once, with the gap back at its first width", async () => {
    const { run, starts } = timedRun();
    const refetch = createCoalescedRefetch(run, { first: 500, widest: 2_000 });
    for (let i = 0; i < 200; i += 1) {
      refetch.request();
      await vi.advanceTimersByTimeAsync(20);
    }
    // The burst's last run starts up to 2 s after its last signal; quiet for 2 s after that.
    await vi.advanceTimersByTimeAsync(4_000);
    const quietFrom = Date.now();
    starts.length = 0;
    refetch.request();
    await vi.advanceTimersByTimeAsync(100);
    refetch.request();
    await vi.advanceTimersByTimeAsync(1_000);
    expect(starts.map((at) => at - quietFrom)).toEqual([0, 500]);
  });

  it("starts a run when a signal arrives late in a wide gap, not only at its end", async () => {
    const { run, starts } = timedRun();
    const began = Date.now();
    const refetch = createCoalescedRefetch(run, { first: 500, widest: 2_000 });
    refetch.request();
    await vi.advanceTimersByTimeAsync(100);
    refetch.request();
    // The gap is now 1 s: a signal 1.2 s after the last run finds it over and runs at once.
    await vi.advanceTimersByTimeAsync(1_600);
    refetch.request();
    expect(starts.map((at) => at - began)).toEqual([0, 500, 1_700]);
  });

  it("survives a failed run and stops after dispose", async () => {
    const run = vi.fn().mockRejectedValueOnce(new Error("HTTP 500")).mockResolvedValue(undefined);
    const refetch = createCoalescedRefetch(run, { first: 100, widest: 100 });
    refetch.request();
    refetch.request();
    await vi.advanceTimersByTimeAsync(100);
    expect(run).toHaveBeenCalledTimes(2);
    refetch.request();
    refetch.dispose();
    await vi.advanceTimersByTimeAsync(1_000);
    expect(run).toHaveBeenCalledTimes(2);
  });
});
