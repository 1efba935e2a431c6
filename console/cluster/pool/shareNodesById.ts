import { replaceEqualDeep } from "@tanstack/react-query";
import type { NodeRecord } from "./poolView";

/**
 * Merges freshly fetched node records into the cached ones, pairing them by id: a record that
 * did not change stays the very object it was, and inside a changed one its unchanged breakdown
 * and instances do too, so memoised rows skip what did not move. The query cache's own sharing
 * pairs nodes by position, which a node joining or leaving the list defeats for every node
 * after it. The cached list itself is kept when no record changed.
 */
export function shareNodesById(before: readonly NodeRecord[] | undefined, next: NodeRecord[]): NodeRecord[] {
  if (!before) return next;
  const byId = new Map(before.map((node) => [node.nodeId, node]));
  let unchanged = before.length === next.length;
  const shared = next.map((node, index): NodeRecord => {
    const earlier = byId.get(node.nodeId);
    const kept = earlier === undefined ? node : replaceEqualDeep(earlier, node);
    if (kept !== before[index]) unchanged = false;
    return kept;
  });
  return unchanged ? (before as NodeRecord[]) : shared;
}
