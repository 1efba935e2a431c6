import { describe, expect, it } from "vitest";
import type { NodeRecord } from "./poolView";
import { shareNodesById } from "./shareNodesById";

const node = (id: string, patch: Partial<NodeRecord> = {}): NodeRecord => ({
  nodeId: id,
  nodeName: `edge-${id}`,
  region: "us-east-1",
  status: "online",
  live: true,
  activeTasks: 1,
  currentInstances: 1,
  effectiveMax: 4,
  declaredMax: 4,
  breakdown: { busy: 1, ready: 0, starting: 0, crashed: 0, reaping: 0 },
  instances: [{ port: 9222, status: "busy", tasksCompleted: 1, tasksFailed: 0, restarts: 0 }],
  ...patch,
});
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
