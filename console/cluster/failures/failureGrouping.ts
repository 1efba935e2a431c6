import type { TaskRecord } from "../api/types";
import { classifyFailure } from "../tables/failureCategories";

export type FailedTask = Pick<TaskRecord, "id" | "nodeId" | "failureReason">;

export interface FailureGroup<T extends FailedTask = FailedTask> {
  category: string;
  count: number;
  topNode?: string;
  topNodeCount: number;
  samples: T[];
}

/** The most frequent node; on a tie the one that occurred first. Tasks without a node are not counted. */
export function topNodeOf(tasks: readonly FailedTask[]): { node?: string; count: number } {
  const counts = new Map<string, number>();
  for (const { nodeId } of tasks) {
    if (nodeId) counts.set(nodeId, (counts.get(nodeId) ?? 0) + 1);
  }
  let best: { node?: string; count: number } = { count: 0 };
  // Map iteration follows first occurrence, and only a strictly higher count replaces the leader.
  for (const [node, count] of counts) {
    if (count > best.count) best = { node, count };
  }
  return best;
}

/** Groups failed tasks by category, largest group first; equal groups keep first-occurrence order. */
export function groupFailures<T extends FailedTask>(tasks: readonly T[]): FailureGroup<T>[] {
  const byCategory = new Map<string, T[]>();
  for (const task of tasks) {
    const key = classifyFailure(task.failureReason).key;
    const samples = byCategory.get(key);
    if (samples) samples.push(task);
    else byCategory.set(key, [task]);
  }
  const groups = [...byCategory].map(([category, samples]) => {
    const top = topNodeOf(samples);
    return { category, count: samples.length, topNode: top.node, topNodeCount: top.count, samples };
  });
  // Array.prototype.sort is stable, which keeps ties in first-occurrence order.
  return groups.sort((a, b) => b.count - a.count);
}

/** Colour of a group's count chip. */
export function countTone(count: number): "danger" | "warning" | "default" {
  if (count > 20) return "danger";
  if (count > 5) return "warning";
  return "default";
}
