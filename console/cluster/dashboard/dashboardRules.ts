import type { ClusterSummary } from "../api/types";
import type { Tone } from "../../frame/ui";

/** What the cards show before any summary has arrived, or when none could be read. */
export const EMPTY_SUMMARY: ClusterSummary = {
  onlineNodes: 0,
  totalNodes: 0,
  queueDepth: 0,
  todayCostUsd: 0,
  dailyBudgetUsd: 0,
  todayCompleted: 0,
  todayFailed: 0,
  todayFallback: 0,
  trend: [],
  taskTypeBreakdown: [],
  recentAlerts: [],
};

/** Share of the daily budget spent, in percent; 0 when no budget is set. */
export function budgetUsePercent(costUsd: number, budgetUsd: number): number {
  return budgetUsd > 0 ? (costUsd / budgetUsd) * 100 : 0;
}

export function budgetTone(costUsd: number, budgetUsd: number): Tone {
  const use = budgetUsePercent(costUsd, budgetUsd);
  if (use >= 80) return "danger";
  if (use >= 50) return "warning";
  return "success";
}

/** "$3.20", or "$8.00 / $10" when a budget is set. */
export function costText(costUsd: number, budgetUsd: number): string {
  const cost = `$${costUsd.toFixed(2)}`;
  return budgetUsd !== 0 ? `${cost} / $${budgetUsd}` : cost;
}

export function onlineNodesTone(onlineNodes: number): Tone {
  return onlineNodes > 0 ? "success" : "warning";
}

export function queueDepthTone(queueDepth: number): Tone {
  return queueDepth > 50 ? "warning" : "default";
}

export function failedTone(todayFailed: number): Tone {
  return todayFailed > 0 ? "danger" : "default";
}

export function alertTone(level: string): Tone {
  if (level === "error") return "danger";
  if (level === "warning") return "warning";
  return "primary";
}

export const TYPE_SLICE_COLOURS = ["#D946EF", "#A21CAF", "#10B981", "#0EA5E9", "#A78BFA", "#EC4899"] as const;

export function sliceColour(index: number): string {
  return TYPE_SLICE_COLOURS[index % TYPE_SLICE_COLOURS.length]!;
}

/** Seconds with one decimal for the failed-task table; no time and zero both read "—". */
export function shortDuration(durationMs: number | undefined): string {
  return durationMs ? `${(durationMs / 1_000).toFixed(1)}s` : "—";
}
