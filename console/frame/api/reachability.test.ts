import { afterEach, describe, expect, test, vi } from "vitest";
import { lastAnswerTime, onReachability, watchedFetch, type ReachabilitySignal } from "./reachability";

let stop: (() => void) | undefined;
afterEach(() => stop?.());

async function heardFrom(fetchOutcome: () => Promise<Response>): Promise<string[]> {
  vi.stubGlobal("fetch", vi.fn(fetchOutcome));
  const heard: string[] = [];
  stop = onReachability((signal: ReachabilitySignal) => heard.push(signal.kind));
  await watchedFetch("http://127.0.0.1:4200/api/v1/x", {}).catch(() => undefined);
  return heard;
}

describe("what a request tells about the control plane", () => {
  test.each([
    ["a success", () => Promise.resolve(new Response("{}", { status: 200 })), ["answered"]],
    ["a server error still answers", () => Promise.resolve(new Response("", { status: 502 })), ["answered"]],
    ["a network failure", () => Promise.reject(new TypeError("Failed to fetch")), ["unreachable"]],
    ["the caller's own abort says nothing", () => Promise.reject(new DOMException("aborted", "AbortError")), []],
  ])("%s", async (_, outcome, expected) => {
    expect(await heardFrom(outcome)).toEqual(expected);
  });

  test("the time of the last answer is kept for the connection bar", async () => {
    vi.useFakeTimers({ now: new Date(2026, 11, 14, 9, 0, 0) });
    await heardFrom(() => Promise.resolve(new Response("{}")));
    expect(lastAnswerTime()).toBe(new Date(2026, 11, 14, 9, 0, 0).getTime());
    vi.useRealTimers();
  });
});
