import { act, renderHook } from "@testing-library/react";
import { expect, test, vi } from "vitest";
import { useReplaceSessionQuestion } from "./ReplaceSessionQuestion";

vi.mock("./ReplaceSessionDialog", () => {
  throw new TypeError("Failed to fetch dynamically imported module: /assets/ReplaceSessionDialog-x.js");
});

test("a question that cannot be shown counts as 取消: nothing is replaced", async () => {
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  const { result } = renderHook(() => useReplaceSessionQuestion());
  let answer: Promise<boolean> = Promise.resolve(true);
  act(() => {
    answer = result.current.ask({ text: "使用 SSO 结果登录为 a@b(c)?", confirm: "登录" });
  });
  await expect(answer).resolves.toBe(false);
  expect(result.current.dialog).toBeNull();
});
