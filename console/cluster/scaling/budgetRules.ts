import type { Tone } from "../../frame/ui";
import type { AutoscaleConfig, Billing } from "../api/types";
import type { FormCheck } from "./formCheck";
import { fieldText, ranges, readNumberField } from "./numberField";

// The budget view: today's use of the daily budget, the budget limits form and the alert
// channels form.

const numberOr0 = (value: unknown): number => (typeof value === "number" && Number.isFinite(value) ? value : 0);

/** The billing answer as the views read it: a missing series is an empty one, missing sums are 0. */
export function readBilling(answer: Partial<Billing> | null | undefined): Billing {
  return {
    series: Array.isArray(answer?.series) ? answer.series : [],
    totalCostUsd: numberOr0(answer?.totalCostUsd),
    ratePerNodeHour: numberOr0(answer?.ratePerNodeHour),
  };
}

/** Today's cost is the last day of the series. */
export const todayCost = (billing: Billing | undefined): number => billing?.series.at(-1)?.costUsd ?? 0;

/** Percent of the daily budget spent today; 0 without a budget. */
export const budgetUse = (cost: number, dailyBudgetUsd: number): number => (dailyBudgetUsd > 0 ? (cost / dailyBudgetUsd) * 100 : 0);

export const budgetUseTone = (percent: number): Tone => (percent >= 80 ? "danger" : percent >= 50 ? "warning" : "success");

export interface BudgetValues {
  dailyBudgetUsd: string;
  monthlyBudgetUsd: string;
  warnAtPct: string;
  pauseOnOverage: boolean;
}

export interface ChannelValues {
  alertEmailEnabled: boolean;
  alertEmailTo: string;
  alertWebhookEnabled: boolean;
  alertWebhookUrl: string;
  /** The server showed the webhook as scheme and host only; it is never sent back. */
  webhookMasked: boolean;
}

/** The stored daily budget: 10 when a configuration does not say, 0 without a configuration. */
export const dailyBudgetOf = (config: AutoscaleConfig | undefined): number => (config ? (config.dailyBudgetUsd ?? 10) : 0);

/**
 * The forms' starting values. Fields missing from a configuration take the usual defaults;
 * when the configuration could not be read at all the budgets start at 0.
 */
export function budgetValues(config: AutoscaleConfig | undefined): BudgetValues {
  return {
    dailyBudgetUsd: fieldText(dailyBudgetOf(config)),
    monthlyBudgetUsd: fieldText(config ? (config.monthlyBudgetUsd ?? 200) : 0),
    warnAtPct: fieldText(config?.warnAtPct ?? 80),
    pauseOnOverage: config?.pauseOnOverage ?? true,
  };
}

export function channelValues(config: AutoscaleConfig | undefined): ChannelValues {
  return {
    alertEmailEnabled: config?.alertEmailEnabled ?? false,
    alertEmailTo: config?.alertEmailTo ?? "",
    alertWebhookEnabled: config?.alertWebhookEnabled ?? false,
    alertWebhookUrl: config?.alertWebhookUrl ?? "",
    webhookMasked: config?.alertWebhookUrlMasked === true,
  };
}

export function checkBudget(values: BudgetValues): FormCheck<"dailyBudgetUsd" | "monthlyBudgetUsd" | "warnAtPct"> {
  const daily = readNumberField(values.dailyBudgetUsd, ranges.budgetUsd);
  const monthly = readNumberField(values.monthlyBudgetUsd, ranges.budgetUsd);
  const warn = readNumberField(values.warnAtPct, ranges.percent);
  const errors: FormCheck<"dailyBudgetUsd" | "monthlyBudgetUsd" | "warnAtPct">["errors"] = {};
  if (daily.kind === "invalid") errors.dailyBudgetUsd = daily.message;
  if (monthly.kind === "invalid") errors.monthlyBudgetUsd = monthly.message;
  if (warn.kind === "invalid") errors.warnAtPct = warn.message;
  if (daily.kind === "invalid" || monthly.kind === "invalid" || warn.kind === "invalid") return { errors, patch: null };
  // A blank budget means none (0); a blank threshold is left as stored.
  const patch: AutoscaleConfig = {
    dailyBudgetUsd: daily.kind === "value" ? daily.value : 0,
    monthlyBudgetUsd: monthly.kind === "value" ? monthly.value : 0,
    pauseOnOverage: values.pauseOnOverage,
  };
  if (warn.kind === "value") patch.warnAtPct = warn.value;
  return { errors, patch };
}

const MAIL_ADDRESS = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

/** Every comma-separated entry, trimmed, must look like an address; blank means none. */
export const emailListValid = (text: string): boolean =>
  text.trim() === "" || text.split(",").every((entry) => MAIL_ADDRESS.test(entry.trim()));

/** http or https in any letter case, then at least one more character. */
export const webhookUrlValid = (text: string): boolean => text.trim() === "" || /^https?:\/\/\S/i.test(text.trim());

export function checkChannels(values: ChannelValues): FormCheck<"alertEmailTo" | "alertWebhookUrl"> {
  const errors: FormCheck<"alertEmailTo" | "alertWebhookUrl">["errors"] = {};
  // Only a field on screen (its channel switched on) can hold the form back.
  if (values.alertEmailEnabled && !emailListValid(values.alertEmailTo)) errors.alertEmailTo = "邮箱格式不正确";
  if (values.alertWebhookEnabled && !values.webhookMasked && !webhookUrlValid(values.alertWebhookUrl)) {
    errors.alertWebhookUrl = "URL 须以 http:// 或 https:// 开头";
  }
  if (Object.keys(errors).length > 0) return { errors, patch: null };
  const patch: AutoscaleConfig = {
    alertEmailEnabled: values.alertEmailEnabled,
    alertEmailTo: values.alertEmailTo.trim() || null,
    alertWebhookEnabled: values.alertWebhookEnabled,
  };
  // A masked address would overwrite the stored one with its scheme and host: leave it as stored.
  if (!values.webhookMasked) patch.alertWebhookUrl = values.alertWebhookUrl.trim() || null;
  return { errors, patch };
}
