import { describe, expect, it } from "vitest";
import {
  alertTone,
  budgetTone,
  costText,
  failedTone,
  onlineNodesTone,
  queueDepthTone,
  shortDuration,
  sliceColour,
} from "./dashboardRules";

describe("cost card", () => {
  it.each([
    [3.2, 0, "$3.20", "success"],
    [500, 0, "$500.00", "success"],
    [8, 10, "$8.00 / $10", "danger"],
    [5, 10, "$5.00 / $10", "warning"],
    [4.99, 10, "$4.99 / $10", "success"],
    [12.5, 12.5, "$12.50 / $12.5", "danger"],
  ])("cost %d of budget %d reads %s in %s", (cost, budget, text, tone) => {
    expect(costText(cost, budget)).toBe(text);
    expect(budgetTone(cost, budget)).toBe(tone);
  });
});

describe("card value tones", () => {
  it("flags an empty cluster, a deep queue and failures at their thresholds", () => {
    expect([onlineNodesTone(0), onlineNodesTone(1)]).toEqual(["warning", "success"]);
    expect([queueDepthTone(50), queueDepthTone(51)]).toEqual(["default", "warning"]);
    expect([failedTone(0), failedTone(1)]).toEqual(["default", "danger"]);
  });

  it.each([
    ["error", "danger"],
    ["warning", "warning"],
    ["critical", "primary"],
    ["info", "primary"],
  ])("alert level %s is %s", (level, tone) => {
    expect(alertTone(level)).toBe(tone);
  });
});

describe("failed task table", () => {
  it.each([
    [12_345, "12.3s"],
    [0, "—"],
    [undefined, "—"],
  ])("duration %s reads %s", (ms, text) => {
    expect(shortDuration(ms)).toBe(text);
  });

  it("reuses the type colours from the start after six types", () => {
    expect(sliceColour(6)).toBe(sliceColour(0));
    expect(sliceColour(7)).toBe("#A21CAF");
  });
});
