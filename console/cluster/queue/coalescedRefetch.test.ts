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

describe("createCoalescedRefetch", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it("starts at once when idle", () => {
    const { run } = controllableRun();
    createCoalescedRefetch(run, 500).request();
    expect(run).toHaveBeenCalledTimes(1);
  });

  it("folds signals during a run into exactly one follow-up run", async () => {
    const { run, finishLatest } = controllableRun();
    const refetch = createCoalescedRefetch(run, 0);
    for (let i = 0; i < 40; i += 1) refetch.request();
    expect(run).toHaveBeenCalledTimes(1);
    await finishLatest();
    expect(run).toHaveBeenCalledTimes(2);
    await finishLatest();
    expect(run).toHaveBeenCalledTimes(2);
  });

  it("keeps runs at least the interval apart under a steady stream of signals", async () => {
    const run = vi.fn(() => Promise.resolve());
    const refetch = createCoalescedRefetch(run, 500);
    // 50 signals a second for three seconds.
    for (let i = 0; i < 150; i += 1) {
      refetch.request();
      await vi.advanceTimersByTimeAsync(20);
    }
    await vi.advanceTimersByTimeAsync(1_000);
    expect(run.mock.calls.length).toBeGreaterThanOrEqual(6);
    expect(run.mock.calls.length).toBeLessThanOrEqual(7);
  });

  it("survives a failed run and stops after dispose", async () => {
    const run = vi.fn().mockRejectedValueOnce(new Error("HTTP 500")).mockResolvedValue(undefined);
    const refetch = createCoalescedRefetch(run, 100);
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
