import { describe, expect, it } from "vitest";
import { classifyFailure } from "../tables/failureCategories";
import { countTone, groupFailures, topNodeOf } from "./failureGrouping";

const TIMEOUT = "navigation timeout after 30000ms";
const CAPTCHA = "captcha challenge on checkout page";

describe("topNodeOf", () => {
  it.each([
    [["A", "B", "B", "A", "C"], "A", 2],
    [["C", "B", "B"], "B", 2],
    [[undefined, "B", undefined], "B", 1],
    [[undefined, undefined], undefined, 0],
    [[], undefined, 0],
  ])("nodes %j give top %s with %d", (nodes, node, count) => {
    expect(topNodeOf(nodes.map((nodeId, i) => ({ id: `t${i}`, nodeId })))).toEqual(
      node === undefined ? { count } : { node, count },
    );
  });
});

describe("groupFailures", () => {
  it("groups by category, sorts by size and keeps first-occurrence order on ties", () => {
    const tasks = [
      ...Array.from({ length: 7 }, (_, i) => ({ id: `c${i}`, failureReason: CAPTCHA })),
      ...Array.from({ length: 7 }, (_, i) => ({ id: `t${i}`, failureReason: TIMEOUT })),
      ...Array.from({ length: 9 }, (_, i) => ({ id: `u${i}`, failureReason: undefined })),
    ];
    // Interleave so that the categories' first occurrences are captcha, timeout, unclassified.
    const shuffled = [tasks[0]!, tasks[7]!, tasks[14]!, ...tasks.filter((_, i) => ![0, 7, 14].includes(i))];
    const groups = groupFailures(shuffled);
    expect(groups.map((g) => [g.category, g.count])).toEqual([
      ["unclassified", 9],
      [classifyFailure(CAPTCHA).key, 7],
      [classifyFailure(TIMEOUT).key, 7],
    ]);
    expect(groups[1]!.samples.map((t) => t.id)).toEqual(["c0", "c1", "c2", "c3", "c4", "c5", "c6"]);
  });

  it("reports the top node of each group", () => {
    const nodes = ["A", "B", "B", "A", "C"];
    const [group] = groupFailures(nodes.map((nodeId, i) => ({ id: `${i}`, nodeId, failureReason: TIMEOUT })));
    expect(group).toMatchObject({ count: 5, topNode: "A", topNodeCount: 2 });
  });
});

describe("countTone", () => {
  it.each([
    [21, "danger"],
    [20, "warning"],
    [6, "warning"],
    [5, "default"],
    [1, "default"],
  ])("%d tasks are %s", (count, tone) => {
    expect(countTone(count)).toBe(tone);
  });
});
