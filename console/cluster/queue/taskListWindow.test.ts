import { describe, expect, it } from "vitest";
import type { TaskRecord } from "../api/types";
import type { AgeGroup } from "./taskGrouping";
import { flattenGroups, limitDrawnTasks, windowGroups } from "./taskListWindow";

const task = (id: string): TaskRecord => ({ id, type: "search", status: "running", createdAt: "2026-03-01T10:00:00Z" });
// Item indexes: 0 heading A, 1–4 tasks a1–a4, 5 heading B, 6–7 tasks b1–b2.
const GROUPS: AgeGroup[] = [
  { heading: "A", tasks: ["a1", "a2", "a3", "a4"].map(task) },
  { heading: "B", tasks: ["b1", "b2"].map(task) },
];

const describeWindow = (drawn: number[] | undefined) =>
  windowGroups(GROUPS, drawn && new Set(drawn)).map(
    (group) =>
      `${group.heading}@${group.headingIndex}/${group.count}: ` +
      group.parts.map((part) => (part.kind === "task" ? part.task.id : `gap${part.rows}@${part.from}`)).join(" "),
  );

describe("the list as drawn", () => {
  it("numbers headings and tasks in one run, as the virtualiser counts them", () => {
    const flat = flattenGroups(GROUPS);
    expect(flat.keys).toEqual(["heading:A", "task:a1", "task:a2", "task:a3", "task:a4", "heading:B", "task:b1", "task:b2"]);
    expect([...flat.headings]).toEqual([0, 5]);
    expect(flat.indexOfTask.get("b1")).toBe(6);
  });

  it.each<[string, number[] | undefined, string[]]>([
    ["everything without a window", undefined, ["A@0/4: a1 a2 a3 a4", "B@5/2: b1 b2"]],
    ["a window across both groups", [3, 4, 5, 6], ["A@0/4: gap2@1 a3 a4", "B@5/2: b1 gap1@7"]],
    ["a window plus a focused row far from it", [2, 7], ["A@0/4: gap1@1 a2 gap2@3", "B@5/2: gap1@6 b2"]],
    ["nothing yet", [], ["A@0/4: gap4@1", "B@5/2: gap2@6"]],
  ])("stands in for the rows left out by gaps of their count: %s", (_case, drawn, expected) => {
    expect(describeWindow(drawn)).toEqual(expected);
  });

  // Items 0–11 with headings at 0 and 5; the view begins at item 3.
  it.each<[string, number, number | undefined, number[]]>([
    ["a limit above the window draws it all", 20, undefined, [0, 1, 2, 3, 4, 5, 6, 7]],
    ["the rows from the top of the view come first, then those above it", 3, undefined, [0, 3, 4, 5, 6]],
    ["rows above the view fill what the rows below leave", 5, undefined, [0, 2, 3, 4, 5, 6, 7]],
    ["headings stay with no row allowed", 0, undefined, [0, 5]],
    ["the focused row stays although the limit is spent on others", 2, 11, [0, 3, 5, 11]],
  ])("a freshly opened list draws its rows in order: %s", (_case, limit, focused, expected) => {
    const inWindow = [0, 1, 2, 3, 4, 5, 6, 7, ...(focused === undefined ? [] : [focused])];
    expect([...limitDrawnTasks(inWindow, new Set([0, 5]), 3, limit, focused)].sort((a, b) => a - b)).toEqual(expected);
  });
});
