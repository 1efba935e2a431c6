import type { NodePool, PoolTotals } from "../api/types";

/** A node's load and memory pressure, which move on almost every refresh. */
export type NodeLoad = Pick<NodePool, "systemLoad" | "memPressure">;

/** A node as the page keeps it: everything but its load and memory pressure. */
export type NodeRecord = Omit<NodePool, keyof NodeLoad>;

/**
 * The pool as the page keeps it. Load and memory pressure are kept apart from the node records,
 * two numbers a node, so that a refresh moving only them (most refreshes, for most nodes) leaves
 * the records and their list as they were: the list that the previous render and the query's
 * earlier states still hold is then the same one, not a second copy of every node.
 */
export interface PoolView {
  totals: PoolTotals | undefined;
  byNode: NodeRecord[];
  /** Node i's load at [2i] and memory pressure at [2i + 1], NaN where the answer had none. */
  loads: Float64Array;
  /** Each node's place in byNode. */
  places: ReadonlyMap<string, number>;
}

const NO_LOAD: NodeLoad = {};

/** A node's load and memory pressure in the view, each left out where the answer had none. */
export function nodeLoad(view: PoolView | undefined, nodeId: string): NodeLoad {
  const place = view?.places.get(nodeId);
  if (place === undefined) return NO_LOAD;
  const systemLoad = view!.loads[place * 2]!;
  const memPressure = view!.loads[place * 2 + 1]!;
  return {
    ...(Number.isNaN(systemLoad) ? {} : { systemLoad }),
    ...(Number.isNaN(memPressure) ? {} : { memPressure }),
  };
}
