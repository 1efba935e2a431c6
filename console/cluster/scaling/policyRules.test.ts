import { describe, expect, it } from "vitest";
import { estimateCost } from "./costEstimate";
import { ranges, readNumberField } from "./numberField";
import { checkPolicy, policyValues, type PolicyValues } from "./policyRules";

describe("readNumberField", () => {
  it.each([
    ["", ranges.nodes, { kind: "blank" }],
    ["  12 ", ranges.nodes, { kind: "value", value: 12 }],
    ["2.5", ranges.idleMinutes, { kind: "value", value: 2.5 }],
    ["1e3", ranges.queueDepth, { kind: "value", value: 1000 }],
    ["abc", ranges.nodes, { kind: "invalid", message: "须为数字" }],
    ["0x10", ranges.nodes, { kind: "invalid", message: "须为数字" }],
    ["Infinity", ranges.budgetUsd, { kind: "invalid", message: "须为数字" }],
    ["1e400", ranges.budgetUsd, { kind: "invalid", message: "数值过大" }],
    ["-1", ranges.nodes, { kind: "invalid", message: "不能为负数" }],
    ["0", ranges.drainMinutes, { kind: "invalid", message: "须为正数" }],
    ["-2", ranges.drainMinutes, { kind: "invalid", message: "须为正数" }],
    ["2.5", ranges.nodes, { kind: "invalid", message: "须为整数" }],
    ["10000", ranges.nodes, { kind: "value", value: 10000 }],
    ["10001", ranges.nodes, { kind: "invalid", message: "不能大于 10000" }],
    ["101", ranges.percent, { kind: "invalid", message: "不能大于 100" }],
  ] as const)("%j → %j", (text, range, expected) => {
    expect(readNumberField(text, range)).toEqual(expected);
  });
});

describe("checkPolicy", () => {
  const base: PolicyValues = policyValues({ enabled: true, targetDrainMinutes: 10, minNodes: 2, maxNodes: 12 });

  it("starts from the configuration, with blanks where it has no value and switched on when unsaid", () => {
    expect(policyValues({ minNodes: 3, maxNodes: null })).toEqual({
      enabled: true,
      targetDrainMinutes: "",
      scaleUpQueueDepth: "",
      minNodes: "3",
      maxNodes: "",
      scaleDownIdleMinutes: "",
    });
    expect(policyValues(undefined).enabled).toBe(true);
  });

  it.each([
    ["minimum above maximum marks both", { minNodes: "5", maxNodes: "3" }, { minNodes: "不能大于最大节点数", maxNodes: "" }],
    ["minimum with a blank maximum", { minNodes: "5", maxNodes: "" }, {}],
    ["drain time 0", { targetDrainMinutes: "0" }, { targetDrainMinutes: "须为正数" }],
    ["drain time -2", { targetDrainMinutes: "-2" }, { targetDrainMinutes: "须为正数" }],
    ["maximum beyond the nodes an organisation may hold", { maxNodes: "10001" }, { maxNodes: "不能大于 10000" }],
    ["negative idle time", { scaleDownIdleMinutes: "-5" }, { scaleDownIdleMinutes: "不能为负数" }],
  ] as const)("%s", (_, change, errors) => {
    const check = checkPolicy({ ...base, ...change });
    expect(check.errors).toEqual(errors);
    expect(check.patch === null).toBe(Object.keys(errors).length > 0);
  });

  it("sends every policy field as a number and leaves blank ones out", () => {
    const check = checkPolicy({ ...base, enabled: false, targetDrainMinutes: "", scaleUpQueueDepth: "40", scaleDownIdleMinutes: "7.5" });
    expect(check.patch).toEqual({ enabled: false, scaleUpQueueDepth: 40, minNodes: 2, maxNodes: 12, scaleDownIdleMinutes: 7.5 });
  });
});

describe("estimateCost", () => {
  it.each([
    ["over budget at the maximum", { rate: 0.12, online: 4, maxNodes: 10, dailyBudgetUsd: 20 }, { currentMonthlyUsd: 350, maxMonthlyUsd: 876, maxOverBudget: true, carriedNodes: 6 }],
    ["no budget", { rate: 0.12, online: 4, maxNodes: 10, dailyBudgetUsd: 0 }, { currentMonthlyUsd: 350, maxMonthlyUsd: 876, maxOverBudget: false, carriedNodes: null }],
    ["no rate (billing failed)", { rate: 0, online: 4, maxNodes: 10, dailyBudgetUsd: 20 }, { currentMonthlyUsd: 0, maxMonthlyUsd: 0, maxOverBudget: false, carriedNodes: null }],
    ["within budget", { rate: 0.12, online: 2, maxNodes: 6, dailyBudgetUsd: 30 }, { currentMonthlyUsd: 175, maxMonthlyUsd: 526, maxOverBudget: false, carriedNodes: 10 }],
    ["a budget that carries an exact number", { rate: 0.12, online: 0, maxNodes: 0, dailyBudgetUsd: 28.8 }, { currentMonthlyUsd: 0, maxMonthlyUsd: 0, maxOverBudget: false, carriedNodes: 10 }],
  ] as const)("%s", (_, inputs, expected) => {
    expect(estimateCost(inputs)).toEqual(expected);
  });
});
