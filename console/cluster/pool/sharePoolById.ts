import { replaceEqualDeep } from "@tanstack/react-query";
import type { NodePool, PoolState } from "../api/types";

/**
 * Merges a freshly fetched pool state into the cached one, pairing nodes by id: a node whose
 * record did not change stays the very object it was, and inside a changed one its unchanged
 * breakdown and instances do too, so memoised rows skip what did not move. The query cache's
 * own sharing pairs nodes by position, which a node joining or leaving the list defeats for
 * every node after it. The cached list itself is kept when no node changed.
 */
export function sharePoolById(previous: PoolState | undefined, next: PoolState): PoolState {
  const before = previous?.byNode;
  if (!before || !next.byNode) return next;
  const byId = new Map(before.map((node) => [node.nodeId, node]));
  let unchanged = before.length === next.byNode.length;
  const byNode = next.byNode.map((node, index): NodePool => {
    const earlier = byId.get(node.nodeId);
    const shared = earlier === undefined ? node : replaceEqualDeep(earlier, node);
    if (shared !== before[index]) unchanged = false;
    return shared;
  });
  const totals = previous.totals && next.totals ? replaceEqualDeep(previous.totals, next.totals) : next.totals;
  if (unchanged && totals === previous.totals) return previous;
  return { ...next, totals, byNode: unchanged ? before : byNode };
}
