import { describe, expect, it } from "vitest";
import type { NodePool, PoolState } from "../api/types";
import { sharePoolById } from "./sharePoolById";

const node = (id: string, patch: Partial<NodePool> = {}): NodePool => ({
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
const state = (...byNode: NodePool[]): PoolState => ({ totals: undefined, byNode });
// A fresh answer is parsed anew: equal content, new objects.
const refetched = (s: PoolState): PoolState => JSON.parse(JSON.stringify(s)) as PoolState;

describe("sharePoolById", () => {
  it("keeps the cached state when nothing changed", () => {
    const before = state(node("a"), node("b"));
    expect(sharePoolById(before, refetched(before))).toBe(before);
  });

  it("pairs nodes by id, so a node joining at the top leaves the others identical", () => {
    const before = state(node("a"), node("b"));
    const next = sharePoolById(before, state(node("new"), ...refetched(before).byNode!));
    expect(next.byNode!.map((n) => n.nodeId)).toEqual(["new", "a", "b"]);
    expect(next.byNode![1]).toBe(before.byNode![0]);
    expect(next.byNode![2]).toBe(before.byNode![1]);
  });

  it("gives a changed node a new record but keeps its unchanged parts", () => {
    const before = state(node("a"), node("b"));
    const next = sharePoolById(before, state(node("a", { systemLoad: 0.5 }), node("b")));
    expect(next.byNode![0]).not.toBe(before.byNode![0]);
    expect(next.byNode![0]!.systemLoad).toBe(0.5);
    expect(next.byNode![0]!.instances).toBe(before.byNode![0]!.instances);
    expect(next.byNode![1]).toBe(before.byNode![1]);
  });

  it("takes the first answer and one without nodes as they are", () => {
    const first = state(node("a"));
    expect(sharePoolById(undefined, first)).toBe(first);
    const empty: PoolState = {};
    expect(sharePoolById(first, empty)).toBe(empty);
  });
});
