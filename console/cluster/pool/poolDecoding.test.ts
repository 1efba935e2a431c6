import { describe, expect, it } from "vitest";
import type { NodePool, PoolState } from "../api/types";
import { applyPoolDelta, nodeSamples, packUtilization, PoolDiffer } from "./poolDecoding";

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
  systemLoad: 0.2,
  memPressure: 0.3,
  breakdown: { busy: 1, ready: 0, starting: 0, crashed: 0, reaping: 0 },
  instances: [{ port: 9222, status: "busy", tasksCompleted: 1, tasksFailed: 0, restarts: 0 }],
  ...patch,
});
const TOTALS = { active: 1, current: 1, effective: 4, declared: 4, safe: 3, ready: 0, busy: 1, starting: 0, crashed: 0, reaping: 0 };
const answer = (...byNode: NodePool[]) => JSON.stringify({ totals: TOTALS, byNode });

/** Decodes answers in turn as the page would, each applied to the state the one before made. */
function session() {
  const differ = new PoolDiffer();
  let state: PoolState | undefined;
  let seq: number | null = null;
  return {
    read(text: string, base: number | null = seq) {
      const delta = differ.decode(text, base);
      state = applyPoolDelta(base === seq ? state : undefined, delta);
      seq = delta.seq;
      return { delta, state };
    },
  };
}

describe("pool answers decoded against the previous one", () => {
  it("sends only what changed, and the merged state equals the answer", () => {
    const pool = session();
    const first = pool.read(answer(node("a"), node("b"), node("c"))).state;
    const { delta, state } = pool.read(answer(node("a"), node("b", { systemLoad: 0.6 }), node("c", { activeTasks: 2 })));
    expect(delta.full).toBe(false);
    expect(delta.order).toBeNull();
    expect(delta.changed.map((c) => c.index)).toEqual([2]);
    expect([...delta.loads]).toEqual([1, 0.6, 0.3]);
    expect(state).toEqual(JSON.parse(answer(node("a"), node("b", { systemLoad: 0.6 }), node("c", { activeTasks: 2 }))));
    expect(state.byNode![0]).toBe(first.byNode![0]);
    expect(state.byNode![2]!.instances).toBe(first.byNode![2]!.instances);
  });

  it("keeps the very state when nothing changed", () => {
    const pool = session();
    const first = pool.read(answer(node("a"), node("b"))).state;
    expect(pool.read(answer(node("a"), node("b"))).state).toBe(first);
  });

  it("follows nodes that join, leave or move", () => {
    const pool = session();
    const first = pool.read(answer(node("a"), node("b"), node("c"))).state;
    const { delta, state } = pool.read(answer(node("new"), node("c"), node("a")));
    expect(delta.order).toEqual(["new", "c", "a"]);
    expect(delta.changed.map((c) => c.node.nodeId)).toEqual(["new"]);
    expect(state.byNode!.map((n) => n.nodeId)).toEqual(["new", "c", "a"]);
    expect(state.byNode![2]).toBe(first.byNode![0]);
  });

  it("drops a load that the answer no longer carries", () => {
    const pool = session();
    pool.read(answer(node("a")));
    const { memPressure: _gone, ...withoutPressure } = node("a");
    const { state } = pool.read(answer(withoutPressure as NodePool));
    expect(state.byNode![0]).toEqual(withoutPressure);
    expect("memPressure" in state.byNode![0]!).toBe(false);
  });

  it("answers in full when the page holds another answer than the last decoded", () => {
    const pool = session();
    pool.read(answer(node("a"), node("b")));
    pool.read(answer(node("a"), node("b", { activeTasks: 3 })));
    // The page lost that answer (a cancelled request) and still holds none.
    const { delta, state } = pool.read(answer(node("a"), node("b", { activeTasks: 3 })), null);
    expect(delta.full).toBe(true);
    expect(delta.changed).toHaveLength(2);
    expect(state.byNode!.map((n) => n.activeTasks)).toEqual([1, 3]);
  });

  it("reads an answer without nodes or totals", () => {
    const { state } = session().read("{}");
    expect(state.byNode).toEqual([]);
    expect(state.totals).toBeUndefined();
  });
});

describe("packed utilisation", () => {
  const text = JSON.stringify({
    cluster: [{ active: 1, effective: 2, declared: 3, at: "t" }],
    perNode: [
      { nodeId: "a", samples: [{ active: 1, effective: 4, declared: 4 }, { active: 2, effective: 4, declared: 4 }] },
      { nodeId: "b", samples: [] },
    ],
  });
  it("gives each node its samples, the same array while the answer stands", () => {
    const packed = packUtilization(text);
    expect(packed.cluster).toEqual([{ active: 1, effective: 2, declared: 3 }]);
    expect(nodeSamples(packed, "a")).toEqual([
      { active: 1, effective: 4, declared: 4 },
      { active: 2, effective: 4, declared: 4 },
    ]);
    expect(nodeSamples(packed, "a")).toBe(nodeSamples(packed, "a"));
    expect(nodeSamples(packed, "b")).toEqual([]);
    expect(nodeSamples(packed, "unknown")).toEqual([]);
    expect(nodeSamples(undefined, "a")).toEqual([]);
  });
  it("reads an answer without samples", () => {
    expect(packUtilization("{}")).toMatchObject({ cluster: [], nodeIds: [] });
  });
});
