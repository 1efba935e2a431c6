import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useRowsPerFrame } from "./useRowsPerFrame";

// One painted frame: the animation frame, then the timer it starts.
const nextFrame = () => act(() => vi.advanceTimersByTime(20));

describe("rows a freshly opened list may draw", () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame"] });
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it("starts small, grows by a step per frame and stops limiting once the window is covered", () => {
    const { result } = renderHook(() => useRowsPerFrame(6, 8, 29));
    expect(result.current).toBe(6);
    nextFrame();
    expect(result.current).toBe(14);
    nextFrame();
    expect(result.current).toBe(22);
    nextFrame();
    expect(result.current).toBe(Number.POSITIVE_INFINITY);
    nextFrame();
    expect(result.current).toBe(Number.POSITIVE_INFINITY);
  });

  it("follows a window that grows while the rows come in, and ends at once for a short list", () => {
    let wanted = 10;
    const { result, rerender } = renderHook(() => useRowsPerFrame(6, 8, wanted));
    wanted = 40;
    rerender();
    nextFrame();
    expect(result.current).toBe(14);

    const short = renderHook(() => useRowsPerFrame(6, 8, 3));
    nextFrame();
    expect(short.result.current).toBe(Number.POSITIVE_INFINITY);
  });
});
