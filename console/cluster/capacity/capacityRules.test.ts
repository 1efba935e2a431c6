import { describe, expect, it } from "vitest";
import type { NodeScore } from "../api/types";
import {
  countCapacity,
  isHealthy,
  isHighRisk,
  isSaturated,
  loadRatio,
  loadTone,
  percentText,
  readRate,
  riskTone,
  shownValue,
  successTone,
} from "./capacityRules";

const score = (fields: Partial<NodeScore>): NodeScore => ({ nodeId: "n", node_name: "n", active_tasks: 0, ...fields });

describe("counting rules", () => {
  it.each<[string, Partial<NodeScore>, { healthy: boolean; highRisk: boolean; saturated: boolean }]>([
    ["success 0.95, no risk rate: healthy", { successRate: 0.95 }, { healthy: true, highRisk: false, saturated: false }],
    ["success 0.95, risk 0.05: not healthy", { successRate: 0.95, riskSignalRate: 0.05 }, { healthy: false, highRisk: false, saturated: false }],
    ["rates as numeric text", { successRate: "0.9000", riskSignalRate: "0.0499" }, { healthy: true, highRisk: false, saturated: false }],
    ["no success rate counts as 0", { riskSignalRate: 0 }, { healthy: false, highRisk: false, saturated: false }],
    ["risk 0.1 is high risk", { successRate: 0.99, riskSignalRate: 0.1 }, { healthy: false, highRisk: true, saturated: false }],
    ["risk as text 0.12 is high risk", { riskSignalRate: "0.12" }, { healthy: false, highRisk: true, saturated: false }],
    ["17 of 20 (85 %) is saturated", { active_tasks: 17, effective_max: 20 }, { healthy: false, highRisk: false, saturated: true }],
    ["16 of 20 is not", { active_tasks: 16, effective_max: 20 }, { healthy: false, highRisk: false, saturated: false }],
    ["no maximum never saturates", { active_tasks: 3 }, { healthy: false, highRisk: false, saturated: false }],
    ["a maximum of 0 never saturates", { active_tasks: 3, effective_max: 0 }, { healthy: false, highRisk: false, saturated: false }],
  ])("%s", (_, fields, expected) => {
    const s = score(fields);
    expect({ healthy: isHealthy(s), highRisk: isHighRisk(s), saturated: isSaturated(s) }).toEqual(expected);
  });

  it("counts the cards and the nodes without history", () => {
    const counts = countCapacity([
      score({ successRate: 0.95, sampleN: 40 }),
      score({ successRate: "0.5", riskSignalRate: "0.2", sampleN: 12 }),
      score({ active_tasks: 6, effective_max: 6, sampleN: 0 }),
      score({}),
    ]);
    expect(counts).toEqual({ total: 4, healthy: 1, highRisk: 1, saturated: 1, withoutHistory: 2 });
  });
});

describe("tones and texts", () => {
  it.each<[number | undefined, string]>([
    [undefined, "default"],
    [0.5, "success"],
    [0.6, "success"],
    [0.61, "warning"],
    [0.85, "warning"],
    [0.86, "danger"],
  ])("load ratio %s is %s", (ratio, tone) => {
    expect(loadTone(ratio)).toBe(tone);
  });

  it("17 of 20 shows amber, not red", () => {
    expect(loadTone(loadRatio(score({ active_tasks: 17, effective_max: 20 })))).toBe("warning");
  });

  it.each<[number, string, string]>([
    [0.1, "10.00%", "danger"],
    [0.03, "3.00%", "warning"],
    [0.029, "2.90%", "success"],
  ])("risk rate %s shows %s in %s", (rate, text, tone) => {
    expect([percentText(rate, 2), riskTone(rate)]).toEqual([text, tone]);
  });

  it.each<[number, string, string]>([
    [0.9, "90.0%", "success"],
    [0.8999, "90.0%", "warning"],
    [0.7, "70.0%", "warning"],
    [0.69, "69.0%", "danger"],
  ])("success rate %s shows %s in %s", (rate, text, tone) => {
    expect([percentText(rate, 1), successTone(rate)]).toEqual([text, tone]);
  });

  it.each<[number | string | undefined, number | undefined]>([
    [0, undefined],
    ["0", 0],
    ["0.0312", 0.0312],
    [0.5, 0.5],
    ["abc", undefined],
    ["", undefined],
    [undefined, undefined],
  ])("a cell value %j is shown as %s", (wire, shown) => {
    expect(shownValue(wire)).toBe(shown);
  });

  it("reads rates from text for counting, 0 included", () => {
    expect([readRate("0"), readRate(0), readRate("1e-1")]).toEqual([0, 0, 0.1]);
  });
});
