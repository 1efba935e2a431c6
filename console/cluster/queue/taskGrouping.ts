import type { TaskRecord } from "../api/types";
import { parseTime } from "../format/duration";

export interface AgeGroup {
  heading: string;
  tasks: TaskRecord[];
}

const MINUTE = 60_000;
const AGE_BANDS: readonly { heading: string; under: number }[] = [
  { heading: "最近 5 分钟", under: 5 * MINUTE },
  { heading: "过去 1 小时", under: 60 * MINUTE },
  { heading: "过去 24 小时", under: 24 * 60 * MINUTE },
  { heading: "更早", under: Number.POSITIVE_INFINITY },
];

/**
 * Splits a list by the age of each task's assignment (or creation) at `now`.
 * Groups keep the band order, empty ones are left out, and tasks keep the list order.
 * A task with no readable time is the oldest kind there is.
 */
export function groupByAge(tasks: readonly TaskRecord[], now: number): AgeGroup[] {
  const buckets = AGE_BANDS.map((band) => ({ heading: band.heading, tasks: [] as TaskRecord[] }));
  for (const task of tasks) {
    const since = parseTime(task.assignedAt) ?? parseTime(task.createdAt);
    const age = since === undefined ? Number.POSITIVE_INFINITY : now - since;
    const index = AGE_BANDS.findIndex((band) => age < band.under);
    buckets[index === -1 ? AGE_BANDS.length - 1 : index]!.tasks.push(task);
  }
  return buckets.filter((bucket) => bucket.tasks.length > 0);
}
