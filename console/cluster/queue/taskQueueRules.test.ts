import { describe, expect, it } from "vitest";
import type { TaskRecord } from "../api/types";
import { filterFromParam } from "./queueFilters";
import { countTasks } from "./taskCounts";
import { groupByAge } from "./taskGrouping";

const NOW = Date.parse("2026-03-01T12:00:00Z");
const ago = (ms: number) => new Date(NOW - ms).toISOString();
const task = (id: string, fields: Partial<TaskRecord> = {}): TaskRecord => ({
  id,
  type: "search",
  status: "running",
  createdAt: ago(0),
  ...fields,
});

describe("groupByAge", () => {
  const headings = (tasks: TaskRecord[]) =>
    groupByAge(tasks, NOW).map((g) => `${g.heading}:${g.tasks.map((t) => t.id).join(",")}`);

  it("puts each task in the band its assignment age falls under", () => {
    expect(
      headings([
        task("a", { assignedAt: ago(4 * 60_000 + 59_000) }),
        task("b", { assignedAt: ago(5 * 60_000) }),
        task("c", { assignedAt: ago(59 * 60_000 + 59_999) }),
        task("d", { assignedAt: ago(60 * 60_000) }),
        task("e", { assignedAt: ago(24 * 3_600_000 - 1) }),
        task("f", { assignedAt: ago(24 * 3_600_000) }),
      ]),
    ).toEqual(["最近 5 分钟:a", "过去 1 小时:b,c", "过去 24 小时:d,e", "更早:f"]);
  });

  it("falls back to createdAt, keeps list order inside a band and drops empty bands", () => {
    expect(
      headings([
        task("late", { createdAt: ago(2 * 3_600_000) }),
        task("fresh", { createdAt: ago(10_000) }),
        task("old-created-new-assigned", { createdAt: ago(48 * 3_600_000), assignedAt: ago(1_000) }),
      ]),
    ).toEqual(["最近 5 分钟:fresh,old-created-new-assigned", "过去 24 小时:late"]);
  });

  it("files a task without a readable time under the oldest band", () => {
    expect(headings([task("x", { createdAt: "unknown" })])).toEqual(["更早:x"]);
  });
});

describe("countTasks", () => {
  it("counts running with dispatched, and cancelled or unknown statuses only under all", () => {
    const statuses = ["running", "dispatched", "completed", "failed", "failed", "pending", "cancelled", "paused"];
    expect(countTasks(statuses.map((status) => ({ status })))).toEqual({
      all: 8,
      running: 2,
      completed: 1,
      failed: 2,
      pending: 1,
    });
  });
});

describe("filterFromParam", () => {
  it.each([
    ["failed", "failed"],
    ["running", "running"],
    [null, "all"],
    ["cancelled", "all"],
    ["FAILED", "all"],
  ])("address status %s selects %s", (param, key) => {
    expect(filterFromParam(param)).toBe(key);
  });
});
