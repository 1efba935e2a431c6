import type { TaskRecord } from "../api/types";
import type { AgeGroup } from "./taskGrouping";

/**
 * The grouped list as one run of items, the way the virtualiser counts them: each group's
 * heading, then its tasks. Keys stay with their heading or task when the list changes.
 */
export interface FlatTaskList {
  keys: string[];
  headings: ReadonlySet<number>;
  indexOfTask: ReadonlyMap<string, number>;
}

export function flattenGroups(groups: readonly AgeGroup[]): FlatTaskList {
  const keys: string[] = [];
  const headings = new Set<number>();
  const indexOfTask = new Map<string, number>();
  for (const group of groups) {
    headings.add(keys.length);
    keys.push(`heading:${group.heading}`);
    for (const task of group.tasks) {
      indexOfTask.set(task.id, keys.length);
      keys.push(`task:${task.id}`);
    }
  }
  return { keys, headings, indexOfTask };
}

/** A task drawn in the page, or a run of tasks left out and stood in for by their height. */
export type GroupPart = { kind: "task"; task: TaskRecord; index: number } | { kind: "gap"; rows: number; from: number };

export interface GroupWindow {
  heading: string;
  count: number;
  headingIndex: number;
  parts: GroupPart[];
}

/**
 * Each group with only the tasks whose item index is drawn (all of them when `drawn` is
 * undefined); runs of the others become gaps, so the list keeps its full height.
 */
export function windowGroups(groups: readonly AgeGroup[], drawn: ReadonlySet<number> | undefined): GroupWindow[] {
  let index = 0;
  return groups.map((group) => {
    const headingIndex = index++;
    const parts: GroupPart[] = [];
    let gap: { kind: "gap"; rows: number; from: number } | undefined;
    for (const task of group.tasks) {
      if (drawn === undefined || drawn.has(index)) {
        gap = undefined;
        parts.push({ kind: "task", task, index });
      } else if (gap) {
        gap.rows += 1;
      } else {
        gap = { kind: "gap", rows: 1, from: index };
        parts.push(gap);
      }
      index += 1;
    }
    return { heading: group.heading, count: group.tasks.length, headingIndex, parts };
  });
}

/**
 * The drawn item indexes with at most `limit` tasks among them: the tasks from the top of the
 * view downward first, then those above it. Headings are always kept, and so is `keep` (the
 * row that has the keyboard focus).
 */
export function limitDrawnTasks(
  indexes: readonly number[],
  headings: ReadonlySet<number>,
  viewStart: number,
  limit: number,
  keep?: number,
): Set<number> {
  const tasks = indexes.filter((index) => !headings.has(index) && index !== keep);
  const below = tasks.filter((index) => index >= viewStart);
  const above = tasks.filter((index) => index < viewStart).reverse();
  const chosen = [...below, ...above].slice(0, Math.max(0, limit - (keep === undefined ? 0 : 1)));
  const drawn = new Set(indexes.filter((index) => headings.has(index)));
  for (const index of chosen) drawn.add(index);
  if (keep !== undefined) drawn.add(keep);
  return drawn;
}
