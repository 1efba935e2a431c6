// Cache keys of the cluster views. Every key is built here so that a view and the
// code that marks it stale can never disagree on its spelling.

export type TaskFilterKey = "all" | "running" | "completed" | "failed" | "pending";

export const clusterKeys = {
  summary: () => ["cluster", "stats", "summary"] as const,
  recentFailed: () => ["cluster", "tasks", "recent-failed"] as const,
  /** Every filter's main list of the live queue. */
  timelineAll: () => ["cluster.tasks.timeline"] as const,
  timeline: (filter: TaskFilterKey) => ["cluster.tasks.timeline", filter] as const,
  timelineCounts: () => ["cluster.tasks.timeline.counts"] as const,
  failures: () => ["cluster.tasks.failures"] as const,
  decision: (buyerTaskId: string) => ["cluster.decision", buyerTaskId] as const,
  artifacts: (taskId: string) => ["cluster.task.artifacts", taskId] as const,
  autoscale: () => ["cluster", "autoscale"] as const,
  billing30d: () => ["cluster", "billing", "30d"] as const,
  /** The unfiltered node list; every node list key starts with "cluster", "nodes". */
  nodesAll: () => ["cluster", "nodes", "all"] as const,
};
