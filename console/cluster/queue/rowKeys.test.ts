import { describe, expect, it } from "vitest";
import { type FocusedRow, rowKeys } from "./rowKeys";

const drawn = (...ids: string[]) => ids.map((id, i) => ({ id, index: i + 1 }));

describe("rowKeys", () => {
  it.each<[string, ReturnType<typeof drawn>, FocusedRow | undefined, Record<string, string>]>([
    ["rows are keyed by their place", drawn("n", "a", "b"), undefined, { n: "row:1", a: "row:2", b: "row:3" }],
    [
      "the focused task keeps its key as it moves down, and the row at that place takes its place's key",
      drawn("n1", "n2", "a", "b"),
      { id: "a", key: "row:1" },
      { n1: "row:3", n2: "row:2", a: "row:1", b: "row:4" },
    ],
    [
      "a focused key whose place is no longer drawn is kept without a swap",
      drawn("n", "a"),
      { id: "a", key: "row:7" },
      { n: "row:1", a: "row:7" },
    ],
    ["a focused task that has left gives the row at its key's place a key of its own", drawn("n", "a"), { id: "gone", key: "row:1" }, { n: "task:n", a: "row:2" }],
    ["a focused task that has left changes nothing when its key's place is not drawn", drawn("n", "a"), { id: "gone", key: "row:9" }, { n: "row:1", a: "row:2" }],
  ])("keyed by place: %s", (_case, rows, focused, expected) => {
    const keys = rowKeys(rows, focused, false);
    expect(Object.fromEntries(keys)).toEqual(expected);
    expect(new Set(keys.values()).size).toBe(keys.size);
  });

  it.each<[string, FocusedRow | undefined, Record<string, string>]>([
    ["rows are keyed by task", undefined, { n: "task:n", a: "task:a" }],
    ["the focused task keeps the place key it was focused under", { id: "a", key: "row:1" }, { n: "task:n", a: "row:1" }],
    ["a focused task that has left changes nothing", { id: "gone", key: "row:1" }, { n: "task:n", a: "task:a" }],
  ])("keyed by task while the focus is in the list: %s", (_case, focused, expected) => {
    expect(Object.fromEntries(rowKeys(drawn("n", "a"), focused, true))).toEqual(expected);
  });
});
