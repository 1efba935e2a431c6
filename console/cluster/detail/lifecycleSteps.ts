import type { TaskRecord } from "../api/types";
import { millisBetween } from "../format/duration";
import { isInFlight } from "../tables/taskStatus";

export type StepState = "done" | "current" | "failed" | "todo";

export interface LifecycleStep {
  label: string;
  at?: string;
  state: StepState;
  /** Time since the previous step, when both have a time. */
  sincePreviousMs?: number;
}

type LifecycleFields = Pick<TaskRecord, "status" | "createdAt" | "assignedAt" | "claimedAt" | "startedAt" | "completedAt">;

function endStep(task: LifecycleFields): Pick<LifecycleStep, "label" | "state"> {
  if (task.status === "failed") return { label: "失败", state: "failed" };
  if (task.status === "cancelled") return { label: "已取消", state: "done" };
  return { label: "完成", state: task.status === "completed" ? "done" : "todo" };
}

/** The four steps of a task's execution: dispatched, claimed, started, ended. */
export function lifecycleSteps(task: LifecycleFields): LifecycleStep[] {
  const inFlight = isInFlight(task.status);
  const dispatchedAt = task.assignedAt ?? task.createdAt;
  const end = endStep(task);
  const steps: Omit<LifecycleStep, "sincePreviousMs">[] = [
    { label: "已派发", at: dispatchedAt, state: dispatchedAt ? "done" : "todo" },
    { label: "已认领", at: task.claimedAt, state: task.claimedAt ? "done" : inFlight ? "current" : "todo" },
    {
      label: "开始执行",
      at: task.startedAt,
      state: task.startedAt ? "done" : task.claimedAt && inFlight ? "current" : "todo",
    },
    { label: end.label, at: task.completedAt, state: end.state },
  ];
  return steps.map((step, i) => ({
    ...step,
    sincePreviousMs: i > 0 ? millisBetween(steps[i - 1]!.at, step.at) : undefined,
  }));
}

/** From dispatch (or creation) to the end; undefined while the task has not ended. */
export function totalDurationMs(task: LifecycleFields): number | undefined {
  return millisBetween(task.assignedAt ?? task.createdAt, task.completedAt);
}
