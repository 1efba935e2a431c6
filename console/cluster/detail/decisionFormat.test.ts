import { describe, expect, it } from "vitest";
import { affinityText, pickReasonTone, weightsText } from "./decisionFormat";
import { attemptText } from "./detailTexts";

describe("dispatch decision formats", () => {
  it.each([
    ["affinity", "secondary"],
    ["top-score", "success"],
    ["rejected:no-cluster-nodes", "danger"],
    ["manual", "default"],
  ])("reason %s is %s", (reason, tone) => {
    expect(pickReasonTone(reason)).toBe(tone);
  });

  it.each([
    [0, "-"],
    [undefined, "-"],
    [0.15, "+0.15"],
  ])("affinity %s reads %s", (affinity, text) => {
    expect(affinityText(affinity)).toBe(text);
  });

  it("shows the weights as the server gives them", () => {
    expect(weightsText({ load: 0.4, success: 0.35, latency: 0.1, risk: 0.15, affinity_bonus: 0.2 })).toBe(
      "load 0.4 · succ 0.35 · lat 0.1 · risk 0.15 · affinity_bonus 0.2",
    );
  });
});

describe("attemptText", () => {
  it.each([
    [undefined, "初次执行"],
    [0, "初次执行"],
    [1, "第 2 次执行"],
  ])("attempt %s reads %s", (attempt, text) => {
    expect(attemptText(attempt)).toBe(text);
  });
});
