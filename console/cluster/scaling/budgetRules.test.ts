import { describe, expect, it } from "vitest";
import { budgetUse, budgetUseTone, budgetValues, channelValues, checkBudget, checkChannels, emailListValid, todayCost, webhookUrlValid } from "./budgetRules";

describe("budget use", () => {
  it.each([
    [16, 20, 80, "danger"],
    [10, 20, 50, "warning"],
    [9.9, 20, 49.5, "success"],
    [25, 20, 125, "danger"],
    [5, 0, 0, "success"],
  ] as const)("$%d of a $%d budget is %d%% (%s)", (cost, budget, percent, tone) => {
    expect(budgetUse(cost, budget)).toBeCloseTo(percent);
    expect(budgetUseTone(budgetUse(cost, budget))).toBe(tone);
  });

  it("takes today's cost from the last day of the series, 0 without one", () => {
    const day = (date: string, costUsd: number) => ({ date, costUsd });
    expect(todayCost({ series: [day("2026-03-01", 3), day("2026-03-02", 7.5)], totalCostUsd: 10.5, ratePerNodeHour: 0.12 })).toBe(7.5);
    expect(todayCost({ series: [], totalCostUsd: 0, ratePerNodeHour: 0.12 })).toBe(0);
    expect(todayCost(undefined)).toBe(0);
  });
});

describe("budget limits form", () => {
  it("starts from the defaults for missing fields, and from zero budgets without a configuration", () => {
    expect(budgetValues({})).toEqual({ dailyBudgetUsd: "10", monthlyBudgetUsd: "200", warnAtPct: "80", pauseOnOverage: true });
    expect(budgetValues(undefined)).toEqual({ dailyBudgetUsd: "0", monthlyBudgetUsd: "0", warnAtPct: "80", pauseOnOverage: true });
    expect(channelValues(undefined)).toEqual({ alertEmailEnabled: false, alertEmailTo: "", alertWebhookEnabled: false, alertWebhookUrl: "", webhookMasked: false });
  });

  it.each([
    ["blank budgets count as none", { dailyBudgetUsd: "", monthlyBudgetUsd: "", warnAtPct: "70", pauseOnOverage: false }, { dailyBudgetUsd: 0, monthlyBudgetUsd: 0, warnAtPct: 70, pauseOnOverage: false }],
    ["a blank threshold is not sent", { dailyBudgetUsd: "20", monthlyBudgetUsd: "500", warnAtPct: "", pauseOnOverage: true }, { dailyBudgetUsd: 20, monthlyBudgetUsd: 500, pauseOnOverage: true }],
  ] as const)("%s", (_, values, patch) => {
    expect(checkBudget(values)).toEqual({ errors: {}, patch });
  });

  it.each([
    [{ dailyBudgetUsd: "-5" }, { dailyBudgetUsd: "不能为负数" }],
    [{ monthlyBudgetUsd: "1e400" }, { monthlyBudgetUsd: "数值过大" }],
    [{ warnAtPct: "120" }, { warnAtPct: "不能大于 100" }],
  ] as const)("refuses %j", (change, errors) => {
    expect(checkBudget({ ...budgetValues({}), ...change })).toEqual({ errors, patch: null });
  });
});

describe("alert channels form", () => {
  it.each([
    ["", true],
    ["ops@example.com", true],
    ["ops@example.com, oncall@example.cn", true],
    ["ops@localhost", false],
    ["ops@example.com,", false],
    ["ops example@x.com", false],
    ["@example.com", false],
  ])("recipients %j valid: %s", (text, valid) => {
    expect(emailListValid(text)).toBe(valid);
  });

  it.each([
    ["", true],
    ["https://hooks.example.com/x", true],
    ["HTTPS://HOOKS.EXAMPLE.COM", true],
    ["http://10.0.0.5:8080", true],
    ["ftp://files.example.com", false],
    ["https://", false],
    ["hooks.example.com", false],
    ["javascript:alert(1)", false],
  ])("webhook %j valid: %s", (text, valid) => {
    expect(webhookUrlValid(text)).toBe(valid);
  });

  it("checks only the channels switched on and sends null for empty fields", () => {
    const off = { alertEmailEnabled: false, alertEmailTo: "not-an-address", alertWebhookEnabled: true, alertWebhookUrl: "", webhookMasked: false };
    expect(checkChannels(off).patch).toEqual({ alertEmailEnabled: false, alertEmailTo: "not-an-address", alertWebhookEnabled: true, alertWebhookUrl: null });
    expect(checkChannels({ ...off, alertEmailEnabled: true })).toEqual({ errors: { alertEmailTo: "邮箱格式不正确" }, patch: null });
    expect(checkChannels({ ...off, alertWebhookUrl: "ftp://x" }).errors).toEqual({ alertWebhookUrl: "URL 须以 http:// 或 https:// 开头" });
    expect(checkChannels({ ...off, alertEmailEnabled: true, alertEmailTo: "  " }).patch?.alertEmailTo).toBeNull();
  });

  it("never sends a webhook address the server showed masked", () => {
    const masked = channelValues({ alertWebhookEnabled: true, alertWebhookUrl: "https://hooks.example.com", alertWebhookUrlMasked: true });
    expect(masked.webhookMasked).toBe(true);
    expect(checkChannels(masked).patch).toEqual({ alertEmailEnabled: false, alertEmailTo: null, alertWebhookEnabled: true });
    expect(checkChannels({ ...masked, webhookMasked: false }).patch?.alertWebhookUrl).toBe("https://hooks.example.com");
  });
});
