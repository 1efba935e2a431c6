import { replaceEqualDeep } from "@tanstack/react-query";
import type { PoolState, PoolTotals, PoolUtilization, UtilSample } from "../api/types";
import type { NodeRecord, PoolView } from "./poolView";
import { shareNodesById } from "./shareNodesById";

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
  /** Records that are new or changed, at their place in the answer. */
  changed: { index: number; node: NodeRecord }[];
  /** Every node's load and memory pressure, in the answer's order (see PoolView). */
  loads: Float64Array;
}

/** Decodes pool answers one after another, each compared with the one before. */
export class PoolDiffer {
  private seq = 0;
  private last: { seq: number; order: string[]; texts: Map<string, string> } | undefined;

  /** `base` is the number of the answer the page holds; any other makes a full delta. */
  decode(text: string, base: number | null): PoolDelta {
    const state = JSON.parse(text) as PoolState;
    const nodes = state.byNode ?? [];
    const previous = this.last !== undefined && this.last.seq === base ? this.last : undefined;
    const order = nodes.map((node) => node.nodeId);
    const texts = new Map<string, string>();
    const changed: PoolDelta["changed"] = [];
    const loads = new Float64Array(nodes.length * 2);
    nodes.forEach(({ systemLoad, memPressure, ...record }, index) => {
      loads[index * 2] = systemLoad ?? NaN;
      loads[index * 2 + 1] = memPressure ?? NaN;
      const recordText = JSON.stringify(record);
      texts.set(record.nodeId, recordText);
      if (previous?.texts.get(record.nodeId) !== recordText) changed.push({ index, node: record });
    });
    this.seq += 1;
    this.last = { seq: this.seq, order, texts };
    const sameOrder = previous !== undefined && previous.order.length === order.length && previous.order.every((id, i) => id === order[i]);
    return { seq: this.seq, full: previous === undefined, totals: state.totals, order: sameOrder ? null : order, changed, loads };
  }
}

const sameLoads = (a: Float64Array, b: Float64Array) => a.length === b.length && a.every((value, i) => Object.is(value, b[i]));

/**
 * The pool view after a delta: unchanged records stay the objects they were, and so do the
 * unchanged parts of changed ones. `previous` must be the view the delta was taken against
 * (a full delta needs none).
 */
export function applyPoolDelta(previous: PoolView | undefined, delta: PoolDelta): PoolView {
  const totals = previous?.totals && delta.totals ? replaceEqualDeep(previous.totals, delta.totals) : delta.totals;
  const loads = previous && sameLoads(previous.loads, delta.loads) ? previous.loads : delta.loads;
  let byNode: NodeRecord[];
  if (delta.full || !previous) {
    byNode = shareNodesById(previous?.byNode, delta.changed.map((entry) => entry.node));
  } else {
    const before = previous.byNode;
    // A node new to the list has no place yet; its record comes in `changed`.
    byNode = delta.order ? delta.order.map((id) => before[previous.places.get(id) ?? -1]!) : before;
    if (byNode === before && delta.changed.length > 0) byNode = before.slice();
    for (const { index, node } of delta.changed) byNode[index] = byNode[index] ? replaceEqualDeep(byNode[index], node) : node;
  }
  if (previous && byNode === previous.byNode && totals === previous.totals && loads === previous.loads) return previous;
  // The places change only with the order; kept otherwise, so that the views share one map.
  const samePlaces = previous && (byNode === previous.byNode || (!delta.full && delta.order === null));
  const places = samePlaces ? previous.places : new Map(byNode.map((node, i) => [node.nodeId, i]));
  return { totals, byNode, loads, places };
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

/**
 * A new history sharing what it has in common with the one before: the node ids when they are
 * the same, and the cluster's samples that did not change. The page holds the previous history
 * beside the new one (the previous render still refers to it), so without this every minute's
 * answer kept two copies of the ids and samples.
 */
export function shareUtilization(previous: PackedUtilization | undefined, next: PackedUtilization): PackedUtilization {
  if (!previous) return next;
  const sameIds = previous.nodeIds.length === next.nodeIds.length && previous.nodeIds.every((id, i) => id === next.nodeIds[i]);
  return { ...next, cluster: replaceEqualDeep(previous.cluster, next.cluster), nodeIds: sameIds ? previous.nodeIds : next.nodeIds };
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
