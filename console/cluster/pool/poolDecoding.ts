import { replaceEqualDeep } from "@tanstack/react-query";
import type { NodePool, PoolState, PoolTotals, PoolUtilization, UtilSample } from "../api/types";
import { sharePoolById } from "./sharePoolById";

// Turning the pool's answers into what the page keeps, in two halves: the decoding (parse, and
// compare with the previous answer) runs in a worker where there is one, so that a refresh of a
// large cluster costs the page's thread only what changed; the applying runs in the page.

/** What changed in the pool since the answer numbered `base` (all of it when `full`). */
export interface PoolDelta {
  seq: number;
  full: boolean;
  totals: PoolTotals | undefined;
  /** The node ids in the answer's order; null when the order is the base's. */
  order: string[] | null;
  /** Nodes that are new or changed in more than their load, at their place in the answer. */
  changed: { index: number; node: NodePool }[];
  /** Nodes whose load or memory pressure alone moved: place, load, pressure (NaN for none). */
  loads: Float64Array;
}

const LOAD_KEYS = new Set(["systemLoad", "memPressure"]);
const withoutLoad = (node: NodePool) => JSON.stringify(node, function (key, value: unknown) {
  return this === node && LOAD_KEYS.has(key) ? undefined : value;
});

/** Decodes pool answers one after another, each compared with the one before. */
export class PoolDiffer {
  private seq = 0;
  private last: { seq: number; order: string[]; texts: Map<string, { whole: string; rest: string }> } | undefined;

  /** `base` is the number of the answer the page holds; any other makes a full delta. */
  decode(text: string, base: number | null): PoolDelta {
    const state = JSON.parse(text) as PoolState;
    const nodes = state.byNode ?? [];
    const previous = this.last !== undefined && this.last.seq === base ? this.last : undefined;
    const order = nodes.map((node) => node.nodeId);
    const texts = new Map<string, { whole: string; rest: string }>();
    const changed: PoolDelta["changed"] = [];
    const loads: number[] = [];
    nodes.forEach((node, index) => {
      const whole = JSON.stringify(node);
      const earlier = previous?.texts.get(node.nodeId);
      if (earlier?.whole === whole) {
        texts.set(node.nodeId, earlier);
        return;
      }
      const rest = withoutLoad(node);
      texts.set(node.nodeId, { whole, rest });
      if (earlier?.rest === rest) loads.push(index, node.systemLoad ?? NaN, node.memPressure ?? NaN);
      else changed.push({ index, node });
    });
    this.seq += 1;
    this.last = { seq: this.seq, order, texts };
    const sameOrder = previous !== undefined && previous.order.length === order.length && previous.order.every((id, i) => id === order[i]);
    return { seq: this.seq, full: previous === undefined, totals: state.totals, order: sameOrder ? null : order, changed, loads: Float64Array.from(loads) };
  }
}

function withLoad(node: NodePool, load: number, pressure: number): NodePool {
  const next = { ...node };
  if (Number.isNaN(load)) delete next.systemLoad;
  else next.systemLoad = load;
  if (Number.isNaN(pressure)) delete next.memPressure;
  else next.memPressure = pressure;
  return next;
}

/**
 * The pool state after a delta: unchanged nodes stay the objects they were, and so do the
 * unchanged parts of changed ones. `previous` must be the answer the delta was taken against
 * (a full delta needs none).
 */
export function applyPoolDelta(previous: PoolState | undefined, delta: PoolDelta): PoolState {
  const totals = previous?.totals && delta.totals ? replaceEqualDeep(previous.totals, delta.totals) : delta.totals;
  if (delta.full || !previous) {
    return sharePoolById(previous, { totals, byNode: delta.changed.map((entry) => entry.node) });
  }
  const before = previous.byNode ?? [];
  let byNode: NodePool[];
  if (delta.order) {
    const byId = new Map(before.map((node) => [node.nodeId, node]));
    byNode = delta.order.map((id) => byId.get(id)!);
  } else if (delta.changed.length > 0 || delta.loads.length > 0) {
    byNode = before.slice();
  } else {
    byNode = before;
  }
  for (const { index, node } of delta.changed) byNode[index] = byNode[index] ? replaceEqualDeep(byNode[index], node) : node;
  for (let i = 0; i < delta.loads.length; i += 3) {
    const index = delta.loads[i]!;
    byNode[index] = withLoad(byNode[index]!, delta.loads[i + 1]!, delta.loads[i + 2]!);
  }
  if (byNode === before && totals === previous.totals) return previous;
  return { totals, byNode };
}

/** The utilisation history with every node's samples packed into one array of numbers. */
export interface PackedUtilization {
  cluster: UtilSample[];
  nodeIds: string[];
  /** Node i's samples are values[offsets[i] .. offsets[i + 1]), three numbers each. */
  offsets: Int32Array;
  values: Float64Array;
}

export function packUtilization(text: string): PackedUtilization {
  const answer = JSON.parse(text) as Partial<PoolUtilization>;
  const perNode = answer.perNode ?? [];
  const sample = (s: UtilSample): UtilSample => ({ active: s.active, effective: s.effective, declared: s.declared });
  const offsets = new Int32Array(perNode.length + 1);
  perNode.forEach((entry, i) => (offsets[i + 1] = offsets[i]! + entry.samples.length * 3));
  const values = new Float64Array(offsets[perNode.length]!);
  perNode.forEach((entry, i) => {
    let at = offsets[i]!;
    for (const s of entry.samples) {
      values[at++] = s.active;
      values[at++] = s.effective;
      values[at++] = s.declared;
    }
  });
  return { cluster: (answer.cluster ?? []).map(sample), nodeIds: perNode.map((entry) => entry.nodeId), offsets, values };
}

const NO_SAMPLES: readonly UtilSample[] = [];
const unpacked = new WeakMap<PackedUtilization, { index: Map<string, number>; samples: Map<string, readonly UtilSample[]> }>();

/** A node's samples, made once per answer and node when first asked for. */
export function nodeSamples(packed: PackedUtilization | undefined, nodeId: string): readonly UtilSample[] {
  if (!packed) return NO_SAMPLES;
  let memo = unpacked.get(packed);
  if (!memo) {
    memo = { index: new Map(packed.nodeIds.map((id, i) => [id, i])), samples: new Map() };
    unpacked.set(packed, memo);
  }
  const known = memo.samples.get(nodeId);
  if (known) return known;
  const i = memo.index.get(nodeId);
  const samples: UtilSample[] = [];
  if (i !== undefined) {
    for (let at = packed.offsets[i]!; at < packed.offsets[i + 1]!; at += 3) {
      samples.push({ active: packed.values[at]!, effective: packed.values[at + 1]!, declared: packed.values[at + 2]! });
    }
  }
  memo.samples.set(nodeId, samples);
  return samples;
}
