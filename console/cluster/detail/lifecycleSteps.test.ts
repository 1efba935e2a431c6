import { describe, expect, it } from "vitest";
import type { TaskRecord } from "../api/types";
import { lifecycleSteps, totalDurationMs } from "./lifecycleSteps";

const base = { createdAt: "2026-03-01T09:59:00Z", assignedAt: "2026-03-01T10:00:00Z" };
const states = (task: Parameters<typeof lifecycleSteps>[0]) => lifecycleSteps(task).map((s) => `${s.label}:${s.state}`);

describe("lifecycleSteps", () => {
  it.each<[string, Partial<TaskRecord>, string[]]>([
    ["dispatched, not yet claimed", { status: "dispatched" }, ["已派发:done", "已认领:current", "开始执行:todo", "完成:todo"]],
    [
      "running, claimed but not started",
      { status: "running", claimedAt: "2026-03-01T10:00:02Z" },
      ["已派发:done", "已认领:done", "开始执行:current", "完成:todo"],
    ],
    ["pending", { status: "pending" }, ["已派发:done", "已认领:todo", "开始执行:todo", "完成:todo"]],
    ["failed without an end time", { status: "failed" }, ["已派发:done", "已认领:todo", "开始执行:todo", "失败:failed"]],
    [
      "cancelled",
      { status: "cancelled", completedAt: "2026-03-01T10:01:00Z" },
      ["已派发:done", "已认领:todo", "开始执行:todo", "已取消:done"],
    ],
    [
      "completed",
      {
        status: "completed",
        claimedAt: "2026-03-01T10:00:01Z",
        startedAt: "2026-03-01T10:00:02Z",
        completedAt: "2026-03-01T10:00:09Z",
      },
      ["已派发:done", "已认领:done", "开始执行:done", "完成:done"],
    ],
  ])("%s", (_, fields, expected) => {
    expect(states({ ...base, status: "running", ...fields })).toEqual(expected);
  });

  it("measures each step from the one before only when both have a time", () => {
    const steps = lifecycleSteps({
      ...base,
      status: "completed",
      claimedAt: "2026-03-01T10:00:02.5Z",
      completedAt: "2026-03-01T10:00:10Z",
    });
    expect(steps.map((s) => s.sincePreviousMs)).toEqual([undefined, 2_500, undefined, undefined]);
  });

  it("dates the first step by creation when the task was never assigned", () => {
    const [first] = lifecycleSteps({ status: "pending", createdAt: "2026-03-01T09:00:00Z" });
    expect(first).toMatchObject({ at: "2026-03-01T09:00:00Z", state: "done" });
  });
});

describe("totalDurationMs", () => {
  it("runs from assignment to the end and is unknown while the task has not ended", () => {
    expect(totalDurationMs({ ...base, status: "completed", completedAt: "2026-03-01T10:02:05Z" })).toBe(125_000);
    expect(totalDurationMs({ ...base, status: "failed" })).toBeUndefined();
  });
});
