import type { Query } from "@tanstack/react-query";

/**
 * True when a query on screen last got data longer ago than twice its refresh interval: its
 * figures can no longer be taken as current. Queries without a timer never count.
 */
export function hasStaleFigures(queries: readonly Query[], now: number): boolean {
  return queries.some((query) => {
    if (!query.isActive() || query.state.dataUpdatedAt === 0) return false;
    const interval = (query.options as { refetchInterval?: unknown }).refetchInterval;
    return typeof interval === "number" && interval > 0 && now - query.state.dataUpdatedAt > 2 * interval;
  });
}
