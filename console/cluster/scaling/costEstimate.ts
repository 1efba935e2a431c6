import type { Tone } from "../../frame/ui";

// The autoscale view's cost estimate: monthly cost at the current and the largest size, and
// how many nodes the daily budget pays for.

export const HOURS_PER_MONTH = 730;

export interface CostInputs {
  /** US dollars per node and hour. */
  rate: number;
  online: number;
  maxNodes: number;
  dailyBudgetUsd: number;
}

export interface CostEstimate {
  currentMonthlyUsd: number;
  maxMonthlyUsd: number;
  /** The largest size would cost more in a month than thirty days of budget. */
  maxOverBudget: boolean;
  /** Whole nodes the daily budget keeps running; null without a budget or a rate. */
  carriedNodes: number | null;
}

export function estimateCost({ rate, online, maxNodes, dailyBudgetUsd }: CostInputs): CostEstimate {
  const maxMonthly = maxNodes * rate * HOURS_PER_MONTH;
  const carried = dailyBudgetUsd > 0 && rate > 0 ? dailyBudgetUsd / (rate * 24) : null;
  return {
    currentMonthlyUsd: Math.round(online * rate * HOURS_PER_MONTH),
    maxMonthlyUsd: Math.round(maxMonthly),
    maxOverBudget: dailyBudgetUsd > 0 && maxMonthly > dailyBudgetUsd * 30,
    // Decimal rates are not exact in binary: 28.8 ÷ (0.12 × 24) must still read 10.
    carriedNodes: carried === null ? null : Math.floor(carried + 1e-9),
  };
}

export const maxCostTone = (estimate: CostEstimate): Tone => (estimate.maxOverBudget ? "danger" : "default");
