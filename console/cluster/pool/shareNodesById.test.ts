import { describe, expect, it } from "vitest";
import type { NodeRecord } from "./poolView";
import { shareNodesById } from "./shareNodesById";
import { testPoolNode } from "../testing/poolNode";

// The records as the page keeps them: without load and memory pressure.
const node = (id: string, patch: Partial<NodeRecord> = {}): NodeRecord => {
  const { systemLoad: _load, memPressure: _pressure, ...record } = testPoolNode(id, patch);
  return record;
};
// A fresh answer is parsed anew: equal content, new objects.
const refetched = (nodes: readonly NodeRecord[]): NodeRecord[] => JSON.parse(JSON.stringify(nodes)) as NodeRecord[];

describe("shareNodesById", () => {
  it("keeps the cached list when nothing changed", () => {
    const before = [node("a"), node("b")];
    expect(shareNodesById(before, refetched(before))).toBe(before);
  });

  it("pairs nodes by id, so a node joining at the top leaves the others identical", () => {
    const before = [node("a"), node("b")];
    const next = shareNodesById(before, [node("new"), ...refetched(before)]);
    expect(next.map((n) => n.nodeId)).toEqual(["new", "a", "b"]);
    expect(next[1]).toBe(before[0]);
    expect(next[2]).toBe(before[1]);
  });

  it("gives a changed node a new record but keeps its unchanged parts", () => {
    const before = [node("a"), node("b")];
    const next = shareNodesById(before, [node("a", { activeTasks: 3 }), node("b")]);
    expect(next[0]).not.toBe(before[0]);
    expect(next[0]!.activeTasks).toBe(3);
    expect(next[0]!.instances).toBe(before[0]!.instances);
    expect(next[1]).toBe(before[1]);
  });

  it("takes the first answer as it is, and an empty one empties the list", () => {
    const first = [node("a")];
    expect(shareNodesById(undefined, first)).toBe(first);
    expect(shareNodesById(first, [])).toEqual([]);
  });
});
