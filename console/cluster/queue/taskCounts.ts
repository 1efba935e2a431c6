import type { TaskFilterKey } from "../api/queryKeys";
import type { TaskRecord } from "../api/types";

export type TaskCounts = Record<TaskFilterKey, number>;

/** Badge counts of the filters. Cancelled and unknown statuses count only under "all". */
export function countTasks(tasks: readonly Pick<TaskRecord, "status">[]): TaskCounts {
  const counts: TaskCounts = { all: tasks.length, running: 0, completed: 0, failed: 0, pending: 0 };
  for (const { status } of tasks) {
    if (status === "running" || status === "dispatched") counts.running += 1;
    else if (status === "completed" || status === "failed" || status === "pending") counts[status] += 1;
  }
  return counts;
}
