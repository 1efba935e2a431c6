import { describe, expect, it } from "vitest";
import type { NodePool } from "../api/types";
import { applyPoolDelta, nodeSamples, packUtilization, PoolDiffer, shareUtilization } from "./poolDecoding";
import { nodeLoad, type PoolView } from "./poolView";
import { testPoolNode } from "../testing/poolNode";

const node = testPoolNode;
const TOTALS = { active: 1, current: 1, effective: 4, declared: 4, safe: 3, ready: 0, busy: 1, starting: 0, crashed: 0, reaping: 0 };
const answer = (...byNode: NodePool[]) => JSON.stringify({ totals: TOTALS, byNode });
// The view's nodes with their loads put back, to compare with the answer.
const asAnswer = (view: PoolView) => ({ totals: view.totals, byNode: view.byNode.map((record) => ({ ...record, ...nodeLoad(view, record.nodeId) })) });

/** Decodes answers in turn as the page would, each applied to the view the one before made. */
function session() {
  const differ = new PoolDiffer();
  let state: PoolView | undefined;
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
  it("sends only the records that changed, and the merged view equals the answer", () => {
    const pool = session();
    const first = pool.read(answer(node("a"), node("b"), node("c"))).state;
    const next = answer(node("a"), node("b", { systemLoad: 0.6 }), node("c", { activeTasks: 2 }));
    const { delta, state } = pool.read(next);
    expect(delta.full).toBe(false);
    expect(delta.order).toBeNull();
    expect(delta.changed.map((c) => c.index)).toEqual([2]);
    expect([...delta.loads]).toEqual([0.2, 0.3, 0.6, 0.3, 0.2, 0.3]);
    expect(asAnswer(state)).toEqual(JSON.parse(next));
    // A node whose load alone moved keeps its record.
    expect(state.byNode[0]).toBe(first.byNode[0]);
    expect(state.byNode[1]).toBe(first.byNode[1]);
    expect(state.byNode[2]!.instances).toBe(first.byNode[2]!.instances);
  });

  it("keeps the very view when nothing changed, and the records' list when only loads moved", () => {
    const pool = session();
    const first = pool.read(answer(node("a"), node("b"))).state;
    expect(pool.read(answer(node("a"), node("b"))).state).toBe(first);
    const moved = pool.read(answer(node("a", { systemLoad: 0.9 }), node("b", { memPressure: 0.8 }))).state;
    expect(moved.byNode).toBe(first.byNode);
    expect(moved.places).toBe(first.places);
    expect(nodeLoad(moved, "a")).toEqual({ systemLoad: 0.9, memPressure: 0.3 });
    expect(nodeLoad(moved, "b")).toEqual({ systemLoad: 0.2, memPressure: 0.8 });
  });

  it("follows nodes that join, leave or move, with their loads", () => {
    const pool = session();
    const first = pool.read(answer(node("a"), node("b"), node("c", { systemLoad: 0.7 }))).state;
    const next = answer(node("new", { systemLoad: 0.1 }), node("c", { systemLoad: 0.7 }), node("a"));
    const { delta, state } = pool.read(next);
    expect(delta.order).toEqual(["new", "c", "a"]);
    expect(delta.changed.map((c) => c.node.nodeId)).toEqual(["new"]);
    expect(asAnswer(state)).toEqual(JSON.parse(next));
    expect(state.byNode[2]).toBe(first.byNode[0]);
    expect(nodeLoad(state, "b")).toEqual({});
  });

  it("drops a load that the answer no longer carries", () => {
    const pool = session();
    pool.read(answer(node("a")));
    const { memPressure: _gone, ...withoutPressure } = node("a");
    const { state } = pool.read(answer(withoutPressure as NodePool));
    expect(nodeLoad(state, "a")).toEqual({ systemLoad: 0.2 });
  });

  it("answers in full when the page holds another answer than the last decoded", () => {
    const pool = session();
    pool.read(answer(node("a"), node("b")));
    pool.read(answer(node("a"), node("b", { activeTasks: 3 })));
    // The page lost that answer (a cancelled request) and still holds none.
    const { delta, state } = pool.read(answer(node("a"), node("b", { activeTasks: 3 })), null);
    expect(delta.full).toBe(true);
    expect(delta.changed).toHaveLength(2);
    expect(state.byNode.map((n) => n.activeTasks)).toEqual([1, 3]);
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
  it("shares the ids and the unchanged samples of the history before", () => {
    const previous = packUtilization(text);
    const answer = JSON.parse(text) as { cluster: object[]; perNode: { nodeId: string; samples: object[] }[] };
    answer.cluster.push({ active: 2, effective: 2, declared: 3 });
    const next = shareUtilization(previous, packUtilization(JSON.stringify(answer)));
    expect(next.nodeIds).toBe(previous.nodeIds);
    expect(next.cluster).toHaveLength(2);
    expect(next.cluster[0]).toBe(previous.cluster[0]);
    expect(nodeSamples(next, "a")).toEqual(nodeSamples(previous, "a"));

    answer.perNode.reverse();
    const reordered = shareUtilization(next, packUtilization(JSON.stringify(answer)));
    expect(reordered.nodeIds).toEqual(["b", "a"]);
    expect(nodeSamples(reordered, "a")).toHaveLength(2);
  });
  it("reads an answer without samples", () => {
    expect(packUtilization("{}")).toMatchObject({ cluster: [], nodeIds: [] });
  });
});
