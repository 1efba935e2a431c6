// The named events of the cluster's live stream. Unnamed messages are not listened to.
export const CLUSTER_EVENT_NAMES = [
  "task.dispatched",
  "task.completed",
  "task.failed",
  "chain.progressed",
  "autoscaler.tick",
  "node.score-refreshed",
  "batch.progressed",
] as const;

export type ClusterEventName = (typeof CLUSTER_EVENT_NAMES)[number];

export interface ClusterEvent {
  type: ClusterEventName;
  data: unknown;
}

export const TASK_EVENT_NAMES: ReadonlySet<string> = new Set(["task.dispatched", "task.completed", "task.failed"]);

/** Parses one event's data; undefined for malformed data and for heartbeats. */
export function parseEventData(raw: string): { data: unknown } | undefined {
  let data: unknown;
  try {
    data = JSON.parse(raw);
  } catch {
    return undefined;
  }
  if (typeof data === "object" && data !== null && (data as { keepalive?: unknown }).keepalive) return undefined;
  return { data };
}
